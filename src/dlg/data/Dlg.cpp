#include "dlg/data/Dlg.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

MetaClassDescription* Dlg::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Dlg>();
}

LanguageDB* Dlg::GetLanguageDB() {
    if (mFlags.Test(eExternalLanguageDB) && !mhLangDB.IsEmpty()) {
        if (LanguageDB* external = mhLangDB.GetObject())
            return external;
    }
    return &mLangDB;
}

void Dlg::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Dlg> b(description);
    b.Flags(kMetaClassSetOnly8).Extension("dlog");
    b.BaseClass<DlgObjIDOwner>("Baseclass_DlgObjIDOwner", kMetaMemberSetOnly20);
    b.BaseClass<TaskOwner>("Baseclass_TaskOwner");
    b.Member<&Dlg::mName>("mName", kMetaMemberSetOnly20);
    b.Member<&Dlg::mVersion>("mVersion", kMetaMemberSetOnly20);
    b.Member<&Dlg::mDefFolderID>("mDefFolderID", kMetaMemberSetOnly20);
    b.Member<&Dlg::mLangDB>("mLangDB", kMetaMemberSetOnly20);
    b.Member<&Dlg::mProjectID>("mProjectID", kMetaMemberSetOnly20);
    b.Member<&Dlg::mResourcePath>("mResourcePath", kMetaMemberSetOnly20);
    b.Member<&Dlg::mChronology>("mChronology");
    b.Member<&Dlg::mFlags>("mFlags", kMetaMemberSetOnly20);
    b.Member<&Dlg::mDependencies>("mDependencies", kMetaMemberSetOnly20);
    b.Operation<eMetaOpSerialize>(&Dlg::MetaOperation_Serialize);
}

MetaOpResult Dlg::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                          MetaMemberDescription* member, void* userData) {
    auto* dlg = static_cast<Dlg*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (dlg == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsRead())
        dlg->GetLanguageDB()->Clear();
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    // Folders, then nodes: none yet.
    for (const char* part : {"folders", "nodes"}) {
        std::uint32_t count = 0;
        ok &= stream->Serialize(count);
        if (stream->IsRead() && count != 0) {
            stream->FailWithLine(ConsoleChannel::kDlgSystem,
                                 "the dialog \"%s\" holds %u %s, which this engine cannot read yet\n",
                                 dlg->mName.c_str(), static_cast<unsigned>(count), part);
            return eMetaOp_Fail;
        }
    }
    if (stream->IsRead() && ok && dlg->mFlags.Test(eExternalLanguageDB)) {
        dlg->mLangDB.RemoveFromLoadedList();
        const String external = LanguageDB::MakeLanguageFileName(dlg->mName, GetGameLanguage());
        if (!dlg->mhLangDB.GetObjectName().EqualsNoCase(external)) {
            dlg->mhLangDB = Handle<LanguageDB>(external);
            dlg->mhLangDB.GetObject();
        }
    }
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}
