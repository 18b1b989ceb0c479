#include "language/Subtitle.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"

namespace {

LinkedList<Subtitle, 0> gSubtitles;

} // namespace

void InstanceID::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<InstanceID> b(description);
    b.Member<&InstanceID::mID>("mID");
}

Subtitle::Subtitle() : mbListed(true) {
    gSubtitles.AddTail(this);
}

Subtitle::Subtitle(const Subtitle& other)
    : ListNode<Subtitle, 0>(), mpController(other.mpController), mhLanguageResource(other.mhLanguageResource),
      mhLanguageRes(other.mhLanguageRes), mIndex(other.mIndex), mAgentName(other.mAgentName), mFlags(other.mFlags),
      mLastContribution(other.mLastContribution) {}

Subtitle::~Subtitle() {
    BindController(nullptr);
    if (mbListed)
        gSubtitles.Remove(this);
}

void Subtitle::BindController(PlaybackController* controller) {
    if (mbWatching && mpController)
        mpController->mKillCallbacks.Remove(Method1<Subtitle, PlaybackController>(this, &Subtitle::OnControllerKilled));
    mbWatching = false;
    mpController = controller;
    if (controller != nullptr) {
        controller->mKillCallbacks.Add(new Method1<Subtitle, PlaybackController>(this, &Subtitle::OnControllerKilled));
        mbWatching = true;
    }
}

void Subtitle::OnControllerKilled(PlaybackController*) {
    BindController(nullptr);
}

void Subtitle::SetLanguageResource(PlaybackController* controller, const Handle<LanguageResource>& line) {
    BindController(controller);
    mhLanguageResource = line;
    mhLanguageRes.Clear();
}

void Subtitle::SetLanguageRes(PlaybackController* controller, const Handle<LanguageRes>& line) {
    BindController(controller);
    mhLanguageRes = line;
    mhLanguageResource.Clear();
}

void Subtitle::AdvanceToEnd() {
    if (mpController)
        mpController->SetTime(mpController->GetLength());
}

int Subtitle::GetSubtitleCount() {
    return gSubtitles.GetCount();
}

Subtitle* Subtitle::GetFirstSubtitle() {
    return gSubtitles.GetHead();
}

Subtitle* Subtitle::GetNextSubtitle(const Subtitle* subtitle) {
    return subtitle != nullptr ? LinkedList<Subtitle, 0>::Next(subtitle) : nullptr;
}

void Subtitle::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Subtitle> b(description);
    b.Member<&Subtitle::mpController>("mpController");
    b.Member<&Subtitle::mhLanguageResource>("mhLanguageResource");
    b.Member<&Subtitle::mhLanguageRes>("mhLanguageRes");
}
