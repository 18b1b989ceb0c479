#include "dialog/DFA.h"

DFA<String> gStageDirectionDFA;
