#include "chore/ChoreAgent.h"

#include "meta/MetaClassBuilder.h"

bool ChoreAgent::Attachment::operator==(const Attachment& other) const {
    return mbDoAttach == other.mbDoAttach && mAttachTo == other.mAttachTo && mAttachToNode == other.mAttachToNode &&
           mAttachPos.x == other.mAttachPos.x && mAttachPos.y == other.mAttachPos.y &&
           mAttachPos.z == other.mAttachPos.z && mAttachQuat.x == other.mAttachQuat.x &&
           mAttachQuat.y == other.mAttachQuat.y && mAttachQuat.z == other.mAttachQuat.z &&
           mAttachQuat.w == other.mAttachQuat.w && mbAttachPreserveWorldPos == other.mbAttachPreserveWorldPos &&
           mbLeaveAttachedWhenComplete == other.mbLeaveAttachedWhenComplete;
}

void ChoreAgent::Attachment::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Attachment> b(description);
    b.Member<&Attachment::mbDoAttach>("mbDoAttach");
    b.Member<&Attachment::mAttachTo>("mAttachTo");
    b.Member<&Attachment::mAttachToNode>("mAttachToNode");
    b.Member<&Attachment::mAttachPos>("mAttachPos");
    b.Member<&Attachment::mAttachQuat>("mAttachQuat");
    b.Member<&Attachment::mbAttachPreserveWorldPos>("mbAttachPreserveWorldPos");
    b.Member<&Attachment::mbLeaveAttachedWhenComplete>("mbLeaveAttachedWhenComplete");
}

void ChoreAgent::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ChoreAgent> b(description);
    b.Member<&ChoreAgent::mAgentName>("mAgentName");
    b.Member<&ChoreAgent::mFlags>("mFlags");
    b.Member<&ChoreAgent::mResources>("mResources");
    b.Member<&ChoreAgent::mAttachment>("mAttachment");
}

void PtrModifyRefCount(ChoreAgent* agent, int delta) {
    agent->mRefCount += delta;
    if (agent->mRefCount == 0)
        delete agent;
}
