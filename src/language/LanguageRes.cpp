#include "language/LanguageRes.h"

#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <cstdio>

void LanguageResLocal::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageResLocal> b(description);
    b.Member<&LanguageResLocal::mPrefix>("mPrefix");
    b.Member<&LanguageResLocal::mText>("mText");
    b.Member<&LanguageResLocal::mLocalInfo>("mLocalInfo");
}

void LanguageRes::Clear() {
    mID = 0;
    mIDAlias = 0;
    mFlags = Flags();
    mResolvedLocalData.Clear();
    mhAnimation = Handle<Animation>();
    mhVoiceData = Handle<SoundData>();
    mLocalData.ClearElements();
    mUnknown1 = 0;
    mLengthOverride = 0.0f;
}

String LanguageRes::GetFileName() const {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<std::uint32_t>(mID)));
    return String(text) + ".lang";
}

void LanguageRes::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageRes> b(description);
    b.Flags(kMetaClassSetOnly8)
        .Extension("lang")
        .TypedEntries(&MetaClassDescription_Typed<LanguageRes>::kTypedEntriesWithoutNew);
    b.Member<&LanguageRes::mID>("mID");
    b.Member<&LanguageRes::mIDAlias>("mIDAlias");
    b.Member<&LanguageRes::mhAnimation>("mhAnimation");
    b.Member<&LanguageRes::mhVoiceData>("mhVoiceData");
    b.Member<&LanguageRes::mLocalData>("mLocalData");
    b.Member<&LanguageRes::mLengthOverride>("mLengthOverride");
    b.Member<&LanguageRes::mResolvedLocalData>("mResolvedLocalData");
    b.FlagMember<&LanguageRes::mFlags>("mFlags", {{"Synthesized", eSynthesized},
                                                  {"Lipsync ignore text", eLipsyncIgnoreText},
                                                  {"Hide Subtitles", eHideSubtitles},
                                                  {"Is Voiced", eIsVoiced},
                                                  {"Is Silent", eIsSilent},
                                                  {"No Anim", eNoAnim}});
    b.Operation<eMetaOpScriptLock>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpScriptUnlock>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved2>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpObjectState>(&Meta::MetaOperation_ObjectState);
    b.Operation<eMetaOpLock>(&Meta::MetaOperation_NotHandled);
    b.Operation<eMetaOpUnlock>(&Meta::MetaOperation_NotHandled);
}
