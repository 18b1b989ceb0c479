#pragma once

#include "propertyset/PropertySet.h"

#include <cstddef>

// A run's pending run-control requests: {id (the request kind), priority, payload}, kept in
// descending priority; a request goes after every request of equal priority already held, so
// equal priorities are served first come first served. The list owns its nodes and their
// payload sets. Main thread only.
class PrioritizedPropsList {
public:
    struct Node {
        Node(int id, int priority) : mID(id), mPriority(priority) {}
        // A node whose payload is a copy of payload (keys and values; no callbacks).
        Node(int id, int priority, const PropertySet& payload) : mID(id), mPriority(priority), mProps(payload) {}
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        static void* operator new(std::size_t bytes);
        static void operator delete(void* block) noexcept;

        Node* mpPrev = nullptr;
        Node* mpNext = nullptr;
        int mID;
        int mPriority;
        PropertySet mProps;
    };

    PrioritizedPropsList() = default;
    PrioritizedPropsList(const PrioritizedPropsList&) = delete;
    PrioritizedPropsList& operator=(const PrioritizedPropsList&) = delete;
    ~PrioritizedPropsList() { Clear(); }

    // A new node with an empty payload, linked before the first node of lower priority (else
    // last); the caller fills its payload.
    Node* Insert(int id, int priority);
    // The head, null when empty.
    Node* Front() const { return mpHead; }
    // Removes the head; false, and nothing changes, when the list is empty.
    bool PopFront();
    void Clear();
    // Replaces the contents by copies of other's nodes, in order, payloads included: a jump
    // restored from a copy still knows where it goes.
    void CopyFrom(const PrioritizedPropsList& other);

    int GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }

private:
    Node* Link(Node* node);

    int mCount = 0;
    Node* mpHead = nullptr;
    Node* mpTail = nullptr;
};
