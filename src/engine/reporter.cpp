#include "engine/reporter.h"

#include <atomic>

namespace {

Reporter silent;  // says nothing
std::atomic<Reporter*> current{&silent};

}  // namespace

void setReporter(Reporter* reporter) { current = reporter ? reporter : &silent; }

Reporter& report() { return *current.load(); }
