#pragma once

#include <cstddef>
#include <vector>

// Objects in the order they were made, in an array: a frame's walk over them can fetch the ones
// ahead of it without chasing list links one miss at a time. Each object keeps its own place
// (the member Index). A removed object leaves a hole (null), closed up when a walk starts and no
// other walk runs, so a walk in progress never sees the array shift under it.
// Main thread only: nothing locks.
template <class T, std::size_t T::*Index> class WalkOrder {
public:
    void Add(T* element) {
        element->*Index = mElements.size();
        mElements.push_back(element);
    }
    void Remove(T* element) {
        mElements[element->*Index] = nullptr;
        ++mHoles;
    }

    // A walk: the array while it lasts, holes and all. Objects added meanwhile are appended (a
    // walk that reads the size each step reaches them); removed ones read null.
    class Walk {
    public:
        explicit Walk(WalkOrder& order) : mOrder(order) {
            if (mOrder.mWalks++ == 0 && mOrder.mHoles > 0)
                mOrder.CloseHoles();
        }
        ~Walk() { --mOrder.mWalks; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

        std::vector<T*>& Elements() const { return mOrder.mElements; }

    private:
        WalkOrder& mOrder;
    };

private:
    void CloseHoles() {
        std::size_t kept = 0;
        for (T* element : mElements) {
            if (element != nullptr) {
                element->*Index = kept;
                mElements[kept++] = element;
            }
        }
        mElements.resize(kept);
        mHoles = 0;
    }

    std::vector<T*> mElements;
    std::size_t mHoles = 0;
    int mWalks = 0;
};
