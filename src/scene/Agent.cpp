#include "scene/Agent.h"

void Agent::RegisterMetaClass(MetaClassDescription*) {}
