// Placeholder definitions until the evaluation lands.
#include "eval/eval.h"
EvalTerms evalTerms;
EvalCounters evalCounters;
int gameStage = Opening;
int evaluate(int) { return 0; }
void computeGameStage() {}
