// The term pass that fills evalTerms for one stage.
#pragma once

// Stage must be Complete, Medium or Fast. Raises the stage's counter.
void runTermPass(int stage);
