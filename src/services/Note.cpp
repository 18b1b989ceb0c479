#include "services/Note.h"

#include "app/DefaultPropertyFile.h"
#include "core/Console.h"
#include "core/math/Rect.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"

#include <cstdint>
#include <new>

namespace {

// A stored entry holds at least its id and the lengths of its three strings, whatever its
// stamp holds and whether the file has size blocks.
constexpr std::uint32_t kMinStoredEntryBytes = 16;

} // namespace

void Note::Entry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Entry> b(description);
    b.BaseClass<UID::Owner>();
    b.Member<&Entry::mAuthor>("mAuthor");
    b.Member<&Entry::mStamp>("mStamp");
    b.Member<&Entry::mCategory>("mCategory");
    b.Member<&Entry::mText>("mText");
}

Note::Note(const Note& other) : UID::Generator(other), UID::Owner(other), mName(other.mName) {
    CopyEntries(other);
}

Note& Note::operator=(const Note& other) {
    if (this == &other)
        return *this;
    ClearEntries();
    mName = other.mName;
    CopyEntries(other);
    miUniqueID = other.miUniqueID;
    miNextUniqueID = other.miNextUniqueID;
    return *this;
}

Note::~Note() {
    ClearEntries();
}

void Note::CopyEntries(const Note& other) {
    for (const Ptr<Entry>& entry : other.mEntries) {
        if (entry)
            Append(new (std::nothrow) Entry(*entry));
    }
}

bool Note::Append(Entry* entry) {
    if (entry == nullptr)
        return false;
    if (!mEntries.AppendElement(Ptr<Entry>(entry))) {
        delete entry;
        return false;
    }
    return true;
}

Note::Entry* Note::AddEntry() {
    auto* entry = new (std::nothrow) Entry(*this);
    if (entry == nullptr)
        return nullptr;
    entry->mStamp.SetToNow();
    if (Handle<PropertySet>* prefs = GetMainPrefs(); prefs != nullptr) {
        if (PropertySet* set = prefs->GetObject(); set != nullptr)
            set->GetKeyValue<String>(Symbol(kUserNameKey), entry->mAuthor, true);
    }
    return Append(entry) ? entry : nullptr;
}

Ptr<Note::Entry> Note::GetEntry(int id) const {
    for (const Ptr<Entry>& entry : mEntries) {
        if (entry && entry->miUniqueID == id)
            return entry;
    }
    return nullptr;
}

void Note::RemoveEntry(int id) {
    for (int i = 0; i < mEntries.GetSize(); ++i) {
        Entry* entry = mEntries[i].Get();
        if (entry != nullptr && entry->miUniqueID == id) {
            mEntries.RemoveElement(i);
            delete entry;
            return;
        }
    }
}

void Note::ClearEntries() {
    while (!mEntries.IsEmpty()) {
        Entry* entry = mEntries[0].Get();
        mEntries.RemoveElement(0);
        delete entry;
    }
}

void Note::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Note> b(description);
    b.Extension("note");
    b.BaseClass<UID::Generator>();
    b.BaseClass<UID::Owner>();
    b.Member<&Note::mEntries>("mEntries", kMetaMemberNotSerialized);
    b.Member<&Note::mName>("mName");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved32>(&Meta::MetaOperation_Succeed);
}

MetaOpResult Note::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData) {
    auto* note = static_cast<Note*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (note == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;

    std::uint32_t count = stream->IsWrite() ? static_cast<std::uint32_t>(note->mEntries.GetSize()) : 0;
    ok &= stream->Serialize(count);
    MetaClassDescription* entryType = ::GetMetaClassDescription<Entry>();
    if (stream->IsWrite()) {
        for (Ptr<Entry>& entry : note->mEntries)
            ok &= entry && Meta::PerformSerialize(entry.Get(), entryType, nullptr, *stream) != eMetaOp_Fail;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    const std::uint32_t left = stream->GetBytesLeft();
    if (count > left / kMinStoredEntryBytes) {
        stream->Fail("a note of %u entries where %u bytes are left", count, left);
        return eMetaOp_Fail;
    }
    // The entries take provisional ids from the generator until their stored ones are read.
    const int storedNextID = note->miNextUniqueID;
    for (std::uint32_t i = 0; i < count && !stream->HasFailed(); ++i) {
        auto* entry = new (std::nothrow) Entry(*note);
        if (!note->Append(entry)) {
            ok = false;
            break;
        }
        ok &= Meta::PerformSerialize(entry, entryType, nullptr, *stream) != eMetaOp_Fail;
    }
    note->miNextUniqueID = storedNextID;

    // A note file names its note: a stored name that differs gives way to the file's.
    String fileName = stream->GetFileName().FileName();
    const String extension = fileName.Extension();
    fileName.RemoveExtension();
    const char* ownExtension = description != nullptr ? description->mpExt : nullptr;
    if (ownExtension != nullptr && extension.EqualsNoCase(String(ownExtension)) &&
        !fileName.EqualsNoCase(note->mName)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, serialized note \"%s\" has incorrect internal name.  Updating... \n",
                   stream->GetFullName().c_str());
        note->mName = fileName;
    }
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}

bool CreateNoteToolPrefs() {
    return WriteDefaultPropertyFile(
        FileSysBase::kRootTool, "tool folder", "Preferences\\", kNoteToolPrefsFile, [](PropertySet& set) {
            set.SetKeyValue<String>(Symbol(Note::kUserNameKey), String(), true);
            set.SetKeyValue<String>(Symbol("Note Current Category"), String(), true);
            set.SetKeyValue<bool>(Symbol("Note Filter By Category"), false, true);
            set.SetKeyValue<Rect>(Symbol("Note Editor Position"), Rect{100, 600, 100, 450}, true);
        });
}
