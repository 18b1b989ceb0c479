#include "core/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item : ListNode<Item, 0>, ListNode<Item, 1> {
    explicit Item(int v = 0, std::vector<int>* deleted = nullptr, bool keep = false)
        : value(v), deletedLog(deleted), keepFlag(keep) {}
    virtual ~Item() {
        if (deletedLog != nullptr)
            deletedLog->push_back(value);
    }
    int value;
    std::vector<int>* deletedLog;
    bool keepFlag;
};

using List0 = LinkedList<Item, 0>;
using Links0 = ListNode<Item, 0>;
using List1 = LinkedList<Item, 1>;

std::vector<int> Forward(const List0& list) {
    std::vector<int> out;
    for (Item* i = list.GetHead(); i != nullptr; i = List0::Next(i))
        out.push_back(i->value);
    return out;
}

std::vector<int> Backward(const List0& list) {
    std::vector<int> out;
    for (Item* i = list.GetTail(); i != nullptr; i = List0::Prev(i))
        out.push_back(i->value);
    return out;
}

} // namespace

TEST(LinkedList, InsertAtHeadTailAndInnerPositionsKeepLinksConsistent) {
    List0 list;
    Item a(1), b(2), c(3), d(4);
    list.Insert(nullptr, &a); // empty list: head and tail
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetTail(), &a);
    EXPECT_EQ(list.GetCount(), 1);

    list.Insert(list.GetHead(), &b); // before the head: new head, tail stays
    EXPECT_EQ(list.GetHead(), &b);
    EXPECT_EQ(list.GetTail(), &a);

    list.Insert(nullptr, &c); // append
    list.Insert(&a, &d);      // before an inner element
    EXPECT_EQ(Forward(list), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(Backward(list), (std::vector<int>{3, 1, 4, 2}));
    EXPECT_EQ(list.GetCount(), 4);
    while (list.RemoveHead() != nullptr) {
    }
}

TEST(LinkedList, RemoveHandlesHeadTailInnerAndOnlyElement) {
    List0 list;
    Item a(1), b(2), c(3);
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);

    EXPECT_TRUE(list.Remove(&b));
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(static_cast<Links0&>(b).mpPrev, nullptr);
    EXPECT_EQ(static_cast<Links0&>(b).mpNext, nullptr);

    EXPECT_TRUE(list.Remove(&c)); // tail
    EXPECT_EQ(list.GetTail(), &a);
    EXPECT_TRUE(list.Remove(&a)); // only element
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(LinkedList, RemovingAnUnlinkedInnerElementIsRefusedAndKeepsCount) {
    List0 list;
    Item a(1), b(2), fresh(9);
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_FALSE(list.Remove(&fresh));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2}));
    list.Remove(&a);
    list.Remove(&b);
}

TEST(LinkedList, OneElementCanSitInTwoListsAtOnce) {
    List0 first;
    List1 second;
    Item a(1), b(2);
    first.AddTail(&a);
    first.AddTail(&b);
    second.AddTail(&b);
    second.AddTail(&a);
    EXPECT_EQ(first.GetHead(), &a);
    EXPECT_EQ(second.GetHead(), &b);
    EXPECT_TRUE(first.Remove(&a));
    EXPECT_EQ(second.GetTail(), &a); // the other list's links are untouched
    EXPECT_EQ(second.GetCount(), 2);
    first.Remove(&b);
    second.Remove(&a);
    second.Remove(&b);
}

TEST(LinkedList, DeleteAllDeletesFromHeadToTail) {
    std::vector<int> deleted;
    List0 list;
    for (int i = 1; i <= 3; ++i)
        list.AddTail(new Item(i, &deleted));
    list.DeleteAll();
    EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(LinkedList, DeleteAllWithKeepPredicateOnlyUnlinksKeptElements) {
    std::vector<int> deleted;
    List0 list;
    Item kept(2, nullptr, true);
    list.AddTail(new Item(1, &deleted));
    list.AddTail(&kept);
    list.AddTail(new Item(3, &deleted));
    list.DeleteAll([](const Item* i) { return i->keepFlag; });
    EXPECT_EQ(deleted, (std::vector<int>{1, 3}));
    EXPECT_EQ(static_cast<Links0&>(kept).mpPrev, nullptr);
    EXPECT_EQ(static_cast<Links0&>(kept).mpNext, nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}
