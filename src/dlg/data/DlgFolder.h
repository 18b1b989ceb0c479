#pragma once

#include "core/Symbol.h"
#include "dlg/data/DlgChildSet.h"
#include "dlg/data/DlgObjIDOwner.h"
#include "dlg/data/TaskOwner.h"

#include <cstddef>

// A folder of a dialog: a named set of folder children, each heading one top-level chain. It
// holds no node; the document owns its folders, the folder its children.
//
// Folders live on the engine heap, like those the registry makes.
class DlgFolder : public DlgObjIDOwner, public DlgChildSet, public TaskOwner {
public:
    DlgFolder() = default;
    // The copy holds copies of the children.
    DlgFolder(const DlgFolder&) = default;
    DlgFolder& operator=(const DlgFolder&) = default;
    ~DlgFolder() override = default;

    // Every base answers for the whole folder.
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    MetaClassDescription* GetChildClassDescription() override; // DlgFolderChild

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    static void RegisterMetaClass(MetaClassDescription* description);

    Symbol mName;
};
META_TYPE_NAME(DlgFolder, "class DlgFolder");
