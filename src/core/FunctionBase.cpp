#include "core/FunctionBase.h"

// Out of line so the class's virtual table has one home.
FunctionBase::~FunctionBase() = default;
