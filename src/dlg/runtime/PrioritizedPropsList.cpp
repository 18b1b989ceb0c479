#include "dlg/runtime/PrioritizedPropsList.h"

#include "dlg/data/DlgHeap.h"

void* PrioritizedPropsList::Node::operator new(std::size_t bytes) {
    return DlgHeapAlloc(bytes);
}

void PrioritizedPropsList::Node::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

PrioritizedPropsList::Node* PrioritizedPropsList::Link(Node* node) {
    Node* before = mpHead;
    while (before != nullptr && before->mPriority >= node->mPriority)
        before = before->mpNext;
    if (before == nullptr) {
        node->mpPrev = mpTail;
        if (mpTail != nullptr)
            mpTail->mpNext = node;
        else
            mpHead = node;
        mpTail = node;
    } else {
        node->mpNext = before;
        node->mpPrev = before->mpPrev;
        if (before->mpPrev != nullptr)
            before->mpPrev->mpNext = node;
        else
            mpHead = node;
        before->mpPrev = node;
    }
    ++mCount;
    return node;
}

PrioritizedPropsList::Node* PrioritizedPropsList::Insert(int id, int priority) {
    return Link(new Node(id, priority));
}

bool PrioritizedPropsList::PopFront() {
    Node* head = mpHead;
    if (head == nullptr)
        return false;
    mpHead = head->mpNext;
    if (mpHead != nullptr)
        mpHead->mpPrev = nullptr;
    else
        mpTail = nullptr;
    --mCount;
    delete head;
    return true;
}

void PrioritizedPropsList::Clear() {
    while (PopFront()) {
    }
}

void PrioritizedPropsList::CopyFrom(const PrioritizedPropsList& other) {
    if (&other == this)
        return;
    Clear();
    for (const Node* node = other.mpHead; node != nullptr; node = node->mpNext)
        Link(new Node(node->mID, node->mPriority, node->mProps));
}
