#pragma once
// The engine's collections: singly linked lists of data pointers whose heads and nodes
// come from two block pools. Removal only flags a node; SndCompactLists unlinks flagged
// nodes later in one pass. A walker skips flagged nodes and needs no lock, since nothing
// it can reach is freed before compaction; appends are serialised by the list lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct SndListNode {
    std::atomic<SndListNode*> next{nullptr};
    void* data = nullptr;
    std::atomic<uint8_t> removed{0};
};

struct SndList {
    std::atomic<SndListNode*> head{nullptr};
    SndListNode* tail = nullptr;
    SndList** ownerSlot = nullptr;
    uint8_t dirty = 0;
};

struct SndPoolBlock {
    uint8_t* memory = nullptr;
    void* freeList = nullptr;
    size_t stride = 0;
    int count = 0;
    size_t memorySize = 0;
    int used = 0;
    uint8_t dirty = 0;
    SndPoolBlock* next = nullptr;
    SndPoolBlock* prev = nullptr;
};

struct SndPoolIter;

struct SndNodePool {
    size_t elementSize;
    int perBlock;
    SndPoolBlock* blocks = nullptr;
    SndPoolBlock* current = nullptr;
    SndPoolIter* iterators[4] = {};
    int iteratorCount = 0;
};

struct SndPoolIter {
    SndNodePool* pool = nullptr;
    SndPoolBlock* block = nullptr;
    int index = 0;
    bool advanced = false;
    bool dirtyOnly = false;
    // The payload at the iterator, null at the end.
    void* Payload() const;
};

extern SndNodePool SndListHeadPool; // 128 heads per block
extern SndNodePool SndListNodePool; // 1024 nodes per block
std::mutex& SndListLock();
// Nodes flagged as removed since the last compaction.
extern std::atomic<int> SndListDirtyCount;

void* SndPoolAlloc(SndNodePool& pool);
void SndPoolFree(void* payload, SndNodePool& pool);
void SndPoolFreeAll(SndNodePool& pool);
void SndPoolIterBegin(SndPoolIter& it, SndNodePool& pool, bool dirtyOnly);
void SndPoolIterNext(SndPoolIter& it);
void SndPoolIterSkipBlock(SndPoolIter& it);
void SndPoolIterEnd(SndPoolIter& it);
int SndPoolBlockCount(const SndNodePool& pool);

SndListNode* SndListAppend(SndList** ownerSlot, void* data);
void SndListFlagRemoved(SndList* list, SndListNode* node);
void SndListRemoveAll(SndList** ownerSlot);
void SndListRelease(SndList** ownerSlot);
// Compacts every dirty list.
void SndCompactListsNow();

struct SndListIter {
    SndList** ownerSlot = nullptr;
    SndListNode* node = nullptr;
};
void SndListIterBegin(SndListIter& it, SndList** ownerSlot);
void SndListIterNext(SndListIter& it);
void SndListIterRemove(SndListIter& it);
// The first live node at or after n.
SndListNode* SndListLiveFrom(SndListNode* n);
