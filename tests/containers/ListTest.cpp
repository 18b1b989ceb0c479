#include "containers/List.h"

#include "ContainerTestTypes.h"
#include "meta/Meta.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Owned {
    static int sDeleted;
    virtual ~Owned() = default;
};
struct OwnedChild : Owned {
    ~OwnedChild() override { ++sDeleted; }
    String mText = "an owned child object";
};
int Owned::sDeleted = 0;

} // namespace

TEST(List, DeleteAllDeletesEveryElementThroughItsDestructor) {
    Owned::sDeleted = 0;
    List<Owned*> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(new OwnedChild);
    list.DeleteAll();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Owned::sDeleted, 3);
}

TEST(List, ObjectStateVisitsEveryElementFromTheFront) {
    List<Labelled> list;
    list.push_back(Labelled{5, 0});
    list.push_front(Labelled{-6, 0});
    list.push_back(Labelled{7, 0});
    Meta::ObjectState state;
    Labelled::sVisits.clear();
    EXPECT_EQ(
        Meta::PerformOperation(&list, GetMetaClassDescription<List<Labelled>>(), nullptr, eMetaOpObjectState, &state),
        eMetaOp_Fail);
    EXPECT_EQ(Labelled::sVisits, (std::vector<int>{-6, 5, 7}));
}

TEST(List, TheDescriptionsCopyConstructAppendsCopiesInOrder) {
    MetaClassDescription* description = GetMetaClassDescription<List<String>>();
    List<String> source;
    for (const char* text : {"first list element", "second list element"})
        source.push_back(text);
    alignas(List<String>) unsigned char memory[sizeof(List<String>)];
    description->CopyConstruct(memory, &source);
    auto* copy = reinterpret_cast<List<String>*>(memory);
    EXPECT_EQ(std::vector<std::string>(copy->begin(), copy->end()),
              (std::vector<std::string>{"first list element", "second list element"}));
    description->Destroy(copy);
}
