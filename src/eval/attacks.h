// Attack-map building for the Complete pass: each call adds one piece's
// attacks to its colour's map and returns its mobility.
#pragma once

// The side's king: the first entry of its list range; OffBoard when missing.
int kingSquareOf(int side);

void clearAttackMaps();
void addPawnAttacks(int square, int side);
void addKingAttacks(int square, int side);
int addKnightAttacks(int square, int side);
// Bishop, rook or queen; step is the mobility per square reached.
int addSliderAttacks(int square, int kind, int side, int step);
