#pragma once

// Intrusive doubly linked list: an element carries its own links through a ListNode<T,N>
// base, so linking and unlinking never allocate. N tells apart several lists one element can
// be in at once. The list owns its elements only through DeleteAll; destroying a list leaves
// them alone.
//
// It lives in core, below the containers, because the pools and the console's callbacks are
// built on it.

template <class T, int N = 0> class LinkedList;

template <class T, int N = 0> class ListNode {
public:
    ListNode() = default;
    // A copy is a new, unlinked element.
    ListNode(const ListNode&) : mpPrev(nullptr), mpNext(nullptr) {}
    ListNode& operator=(const ListNode&) { return *this; }

    T* mpPrev = nullptr;
    T* mpNext = nullptr;
};

template <class T, int N> class LinkedList {
public:
    using Node = ListNode<T, N>;

    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    int GetCount() const { return mCount; }
    bool IsEmpty() const { return mpHead == nullptr; }
    T* GetHead() const { return mpHead; }
    T* GetTail() const { return mpTail; }
    static T* Next(const T* element) { return node(element)->mpNext; }
    static T* Prev(const T* element) { return node(element)->mpPrev; }

    // Links the element before position; a null position appends.
    void Insert(T* position, T* element) {
        Node* e = node(element);
        if (position == mpHead) {
            if (mpHead != nullptr)
                node(mpHead)->mpPrev = element;
            e->mpPrev = nullptr;
            e->mpNext = mpHead;
            mpHead = element;
            if (mpTail == nullptr)
                mpTail = element;
        } else if (position == nullptr) {
            if (mpTail != nullptr)
                node(mpTail)->mpNext = element;
            e->mpPrev = mpTail;
            e->mpNext = nullptr;
            mpTail = element;
            if (mpHead == nullptr)
                mpHead = element;
        } else {
            Node* p = node(position);
            e->mpNext = position;
            e->mpPrev = p->mpPrev;
            node(p->mpPrev)->mpNext = element;
            p->mpPrev = element;
        }
        ++mCount;
    }

    void AddHead(T* element) { Insert(mpHead, element); }
    void AddTail(T* element) { Insert(nullptr, element); }

    // Unlinks the element; false (and no change) when it is not linked. An inner element is
    // assumed to belong to this list: callers remove an element only from the list it is in.
    bool Remove(T* element) {
        Node* e = node(element);
        if (element == mpHead) {
            mpHead = e->mpNext;
            if (mpHead != nullptr)
                node(mpHead)->mpPrev = nullptr;
            else
                mpTail = nullptr;
        } else if (element == mpTail) {
            mpTail = e->mpPrev;
            if (mpTail != nullptr)
                node(mpTail)->mpNext = nullptr;
            else
                mpHead = nullptr;
        } else if (e->mpPrev == nullptr || e->mpNext == nullptr) {
            return false;
        } else {
            node(e->mpNext)->mpPrev = e->mpPrev;
            node(e->mpPrev)->mpNext = e->mpNext;
        }
        e->mpPrev = nullptr;
        e->mpNext = nullptr;
        --mCount;
        return true;
    }

    // Unlinks and returns the head, or null when empty.
    T* RemoveHead() {
        T* element = mpHead;
        if (element != nullptr)
            Remove(element);
        return element;
    }

    // Unlinks every element from the head towards the tail and deletes it.
    void DeleteAll() {
        DeleteAll([](const T*) { return false; });
    }

    // As DeleteAll, but elements for which keep(element) is true are only unlinked.
    template <class Keep> void DeleteAll(Keep keep) {
        while (T* element = RemoveHead()) {
            if (!keep(element))
                delete element;
        }
    }

private:
    static Node* node(T* element) { return static_cast<Node*>(element); }
    static const Node* node(const T* element) { return static_cast<const Node*>(element); }

    int mCount = 0;
    T* mpHead = nullptr;
    T* mpTail = nullptr;
};
