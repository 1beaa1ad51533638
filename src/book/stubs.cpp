// Placeholder definitions until the book lands.
#include "book/book.h"
OpeningBook book;
void loadBook() {}
bool probeBook(int&, int&) { return false; }
