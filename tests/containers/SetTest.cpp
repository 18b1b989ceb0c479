#include "containers/Set.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Elements(const Set<String>& set) {
    return std::vector<std::string>(set.begin(), set.end());
}

std::string ElementAt(ContainerInterface& container, int index) {
    const void* element = container.GetElement(index);
    return element != nullptr ? std::string(*static_cast<const String*>(element)) : std::string("<null>");
}

} // namespace

TEST(Set, AddElementInsertsOnceWhateverTheIndex) {
    Set<String> set;
    const String b("element b");
    const String a("element a");
    set.AddElement(0, nullptr, &b, nullptr);
    set.AddElement(0, nullptr, &a, nullptr);
    set.AddElement(5, nullptr, &b, nullptr);
    EXPECT_EQ(Elements(set), (std::vector<std::string>{"element a", "element b"}));

    // A null value inserts the default element, once.
    set.AddElement(0, nullptr, nullptr, nullptr);
    set.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(Elements(set), (std::vector<std::string>{"", "element a", "element b"}));
}

TEST(Set, SetElementClearElementsAndResizeChangeNothing) {
    Set<String> set{"element a", "element b"};
    const String c("element c");
    set.SetElement(0, nullptr, &c, nullptr);
    set.ClearElements();
    set.Resize(0);
    EXPECT_EQ(Elements(set), (std::vector<std::string>{"element a", "element b"}));
}

TEST(Set, IndicesCountElementsInOrder) {
    Set<String> set{"element c", "element a", "element b"};
    ContainerInterface& container = set;
    EXPECT_FALSE(container.IsKeyed());
    EXPECT_EQ(container.GetKey(0), nullptr);
    EXPECT_EQ(container.GetContainerKeyClassDescription(), nullptr);
    EXPECT_EQ(ElementAt(container, 0), "element a");
    EXPECT_EQ(ElementAt(container, 2), "element c");
    EXPECT_EQ(ElementAt(container, -1), "element a");
    EXPECT_EQ(container.GetElement(3), nullptr);
    EXPECT_EQ(container.GetElementName(1), "1");

    Set<String> empty;
    EXPECT_EQ(empty.GetElement(0), nullptr);
    EXPECT_EQ(empty.GetElement(-1), nullptr);
}

TEST(Set, RemoveElementErasesTheIndexedElementAndIgnoresOtherIndices) {
    struct Case {
        int index;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {1, {"element a", "element c"}},
        {-1, {"element a", "element b", "element c"}},
        {3, {"element a", "element b", "element c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        Set<String> set{"element a", "element b", "element c"};
        set.RemoveElement(c.index);
        EXPECT_EQ(Elements(set), c.expected);
    }
    Set<String> empty;
    empty.RemoveElement(0);
    EXPECT_TRUE(empty.empty());
}
