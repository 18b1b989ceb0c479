#include "containers/Deque.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Deque<String> MakeAbc() {
    Deque<String> deque;
    for (const char* text : {"element a", "element b", "element c"})
        deque.push_back(text);
    return deque;
}

std::string ElementAt(ContainerInterface& container, int index) {
    const void* element = container.GetElement(index);
    return element != nullptr ? std::string(*static_cast<const String*>(element)) : std::string("<null>");
}

std::vector<std::string> Elements(const Deque<String>& deque) {
    return std::vector<std::string>(deque.begin(), deque.end());
}

} // namespace

TEST(Deque, IndicesCountFromTheFrontAndZeroOrLessNamesTheFront) {
    Deque<String> deque = MakeAbc();
    ContainerInterface& container = deque;
    const struct {
        int index;
        const char* expected;
    } kCases[] = {
        {-3, "element a"}, {-1, "element a"}, {0, "element a"}, {1, "element b"}, {2, "element c"}, {3, "<null>"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ElementAt(container, c.index), c.expected);
    }
    EXPECT_EQ(container.GetElementName(4), "4");
}

TEST(Deque, AnEmptyDequeHasNoFrontElement) {
    Deque<String> deque;
    EXPECT_EQ(deque.GetElement(0), nullptr);
    EXPECT_EQ(deque.GetElement(-1), nullptr);
    deque.RemoveElement(0);
    EXPECT_TRUE(deque.empty());
}

TEST(Deque, AddElementAppendsAtTheBackWhateverTheIndex) {
    Deque<String> deque = MakeAbc();
    const String d("element d");
    deque.AddElement(0, nullptr, &d, nullptr);
    deque.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(Elements(deque), (std::vector<std::string>{"element a", "element b", "element c", "element d", ""}));

    Deque<Labelled*> pointers;
    pointers.AddElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers.front(), nullptr);
}

TEST(Deque, RemoveElementErasesInRangeOnly) {
    struct Case {
        int index;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {0, {"element b", "element c"}},
        {1, {"element a", "element c"}},
        {3, {"element a", "element b", "element c"}},
        {-1, {"element a", "element b", "element c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        Deque<String> deque = MakeAbc();
        deque.RemoveElement(c.index);
        EXPECT_EQ(Elements(deque), c.expected);
    }
}

TEST(Deque, SetElementClearElementsAndResizeChangeNothing) {
    Deque<String> deque = MakeAbc();
    const String x("element x");
    deque.SetElement(0, nullptr, &x, nullptr);
    deque.ClearElements();
    deque.Resize(1);
    EXPECT_EQ(Elements(deque), (std::vector<std::string>{"element a", "element b", "element c"}));
}

TEST(Deque, PointerElementsHaveTheBarePointerDescription) {
    Deque<Labelled*> deque;
    MetaClassDescription* element = deque.GetContainerDataClassDescription();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(std::string(element->mpTypeInfoName), "struct Labelled *");
    EXPECT_EQ(std::string(element->GetTypeName()), "Labelled*");
    EXPECT_EQ(element->mClassSize, sizeof(Labelled*));
    EXPECT_EQ(element->mMetaOperationsList, nullptr);
    EXPECT_EQ(element->mpFirstMember, nullptr);
}
