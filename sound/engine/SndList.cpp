/*
 * Keeps linked lists whose heads and nodes come from block pools, and splits removal into two
 * steps. Appending takes the lock, builds the node and links it at the tail; removing only flags a
 * node, so a walk standing on it can still follow its link. SndCompactListsNow later unlinks and
 * frees the flagged nodes, and drops a list left with none. A SndListIter holds a bare node
 * pointer and takes no lock, so it must not be kept across a compaction.
 */
#include "sound/engine/SndList.h"

#include <algorithm>
#include <new>

// Heads have a pool apart from the nodes, so compaction can find the lists by walking this pool
// alone.
SndNodePool SndListHeadPool{sizeof(SndList), 128};
SndNodePool SndListNodePool{sizeof(SndListNode), 1024};
std::atomic<int> SndListDirtyCount{0};

// Built on first call, so it is ready even for code run during static initialisation.
std::mutex& SndListLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

constexpr size_t kWord = sizeof(void*);

uint8_t* ElementAt(const SndPoolBlock* b, int i)
{
    return b->memory + size_t(i) * b->stride;
}

// The word before a payload holds its block's address while allocated, and the next free element
// or null while free. A free link points into the block's memory, never at the block itself, so
// the two cannot be confused.
bool IsAllocated(const SndPoolBlock* b, int i)
{
    void* word;
    std::copy_n(ElementAt(b, i), kWord, reinterpret_cast<uint8_t*>(&word));
    return word == b;
}

void SetWord(uint8_t* element, void* value)
{
    std::copy_n(reinterpret_cast<const uint8_t*>(&value), kWord, element);
}

void* GetWord(const uint8_t* element)
{
    void* v;
    std::copy_n(element, kWord, reinterpret_cast<uint8_t*>(&v));
    return v;
}

// Valid only for a payload now allocated from a pool: once freed, the word in front of it is a
// free-list link.
SndPoolBlock* BlockOf(void* payload)
{
    return static_cast<SndPoolBlock*>(GetWord(static_cast<uint8_t*>(payload) - kWord));
}

bool Eligible(const SndPoolIter& it, const SndPoolBlock* b)
{
    return !it.dirtyOnly || b->dirty;
}

// Scans from (block, index) onwards for an allocated element.
void ScanFrom(SndPoolIter& it, SndPoolBlock* b, int index)
{
    // The start index counts for the first block only; later blocks are scanned from 0.
    for (; b; b = b->next, index = 0) {
        if (!Eligible(it, b))
            continue;
        for (int i = index; i < b->count; ++i) {
            if (IsAllocated(b, i)) {
                it.block = b;
                it.index = i;
                return;
            }
        }
    }
    it.block = nullptr;
    it.index = 0;
}

} // namespace

void* SndPoolIter::Payload() const
{
    return block ? ElementAt(block, index) + kWord : nullptr;
}

// Returns raw storage: the caller constructs the object in it and destroys it before SndPoolFree.
// The block last used is tried first, then the first with a free element, and only then is a new
// block made.
void* SndPoolAlloc(SndNodePool& pool)
{
    SndPoolBlock* b = pool.current && pool.current->freeList ? pool.current : nullptr;
    if (!b)
        for (SndPoolBlock* s = pool.blocks; s; s = s->next)
            if (s->freeList) {
                b = s;
                break;
            }
    if (!b) {
        b = new SndPoolBlock;
        b->count = pool.perBlock;
        b->stride = pool.elementSize + kWord;
        // Rounds the stride up so each element starts aligned: with 8-byte pointers and an
        // alignment of 16, an element of 20 bytes needs 28 and gets (28 + 15) / 16 * 16 = 32.
        b->stride = (b->stride + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
        b->memorySize = size_t(b->count) * b->stride;
        b->memory = static_cast<uint8_t*>(::operator new(b->memorySize, std::align_val_t(alignof(std::max_align_t))));
        // Threads the free list in address order: of three elements, 0 links to 1, 1 to 2, and 2
        // holds null.
        for (int i = 0; i < b->count; ++i)
            SetWord(ElementAt(b, i), i + 1 < b->count ? ElementAt(b, i + 1) : nullptr);
        b->freeList = b->memory;
        b->next = pool.blocks;
        if (pool.blocks)
            pool.blocks->prev = b;
        pool.blocks = b;
    }
    pool.current = b;
    auto* element = static_cast<uint8_t*>(b->freeList);
    b->freeList = GetWord(element);
    // Marks the element allocated. The free link shares this word, so it has to be read out first.
    SetWord(element, b);
    ++b->used;
    return element + kWord;
}

// The element goes to the front of its block's free list, and a block whose last element is freed
// is released at once. Null is ignored.
void SndPoolFree(void* payload, SndNodePool& pool)
{
    if (!payload)
        return;
    uint8_t* element = static_cast<uint8_t*>(payload) - kWord;
    SndPoolBlock* b = BlockOf(payload);
    SetWord(element, b->freeList);
    b->freeList = element;
    --b->used;
    if (b->used > 0) {
        pool.current = b;
        return;
    }
    if (b->prev)
        b->prev->next = b->next;
    else
        pool.blocks = b->next;
    if (b->next)
        b->next->prev = b->prev;
    for (int i = 0; i < pool.iteratorCount; ++i)
        if (pool.iterators[i]->block == b) {
            // The block is unlinked but its next pointer still leads on.
            SndPoolIter& it = *pool.iterators[i];
            // Moves an iterator off the dying block to the next eligible element. The flag makes
            // the following SndPoolIterNext stay there, or that element would be skipped.
            ScanFrom(it, b->next, 0);
            it.advanced = true;
        }
    ::operator delete(b->memory, std::align_val_t(alignof(std::max_align_t)));
    delete b;
    // May have pointed at the block just deleted; the next allocation searches the list instead.
    pool.current = nullptr;
}

// Runs no destructors and leaves registered iterators as they are, so none may still be in use.
void SndPoolFreeAll(SndNodePool& pool)
{
    for (SndPoolBlock* b = pool.blocks; b;) {
        SndPoolBlock* next = b->next;
        ::operator delete(b->memory, std::align_val_t(alignof(std::max_align_t)));
        delete b;
        b = next;
    }
    pool.blocks = nullptr;
    pool.current = nullptr;
}

int SndPoolBlockCount(const SndNodePool& pool)
{
    int n = 0;
    for (SndPoolBlock* b = pool.blocks; b; b = b->next)
        ++n;
    return n;
}

void SndPoolIterBegin(SndPoolIter& it, SndNodePool& pool, bool dirtyOnly)
{
    it.pool = &pool;
    it.dirtyOnly = dirtyOnly;
    it.advanced = false;
    // Registration is what lets SndPoolFree find and move this iterator; SndPoolIterEnd takes it
    // out again.
    if (pool.iteratorCount < 4)
        pool.iterators[pool.iteratorCount++] = &it;
    ScanFrom(it, pool.blocks, 0);
}

void SndPoolIterNext(SndPoolIter& it)
{
    if (it.advanced) {
        it.advanced = false;
        return;
    }
    if (!it.block)
        return;
    ScanFrom(it, it.block, it.index + 1);
}

void SndPoolIterSkipBlock(SndPoolIter& it)
{
    if (!it.block)
        return;
    ScanFrom(it, it.block->next, 0);
    // The iterator already stands on an unvisited element, so the next SndPoolIterNext must not
    // step past it.
    it.advanced = true;
}

void SndPoolIterEnd(SndPoolIter& it)
{
    if (!it.pool)
        return;
    SndNodePool& pool = *it.pool;
    for (int i = 0; i < pool.iteratorCount; ++i)
        if (pool.iterators[i] == &it) {
            // The last entry fills the gap, so the order of registration is not kept.
            pool.iterators[i] = pool.iterators[--pool.iteratorCount];
            pool.iterators[pool.iteratorCount] = nullptr;
            break;
        }
    it.pool = nullptr;
}

// ---- lists ----------------------------------------------------------------------------------

SndListNode* SndListAppend(SndList** ownerSlot, void* data)
{
    std::lock_guard<std::mutex> guard(SndListLock());
    SndList* list = *ownerSlot;
    if (!list) {
        list = new (SndPoolAlloc(SndListHeadPool)) SndList;
        list->ownerSlot = ownerSlot;
        *ownerSlot = list;
    }
    auto* node = new (SndPoolAlloc(SndListNodePool)) SndListNode;
    node->data = data;
    if (list->tail)
        list->tail->next.store(node, std::memory_order_release);
    else
        list->head.store(node, std::memory_order_release);
    list->tail = node;
    return node;
}

void SndListFlagRemoved(SndList* list, SndListNode* node)
{
    // The exchange lets a node be counted once, however often it is flagged.
    if (!node || node->removed.exchange(1))
        return;
    if (list) {
        list->dirty = 1;
        // Compaction visits only head blocks marked dirty, so the list's own flag would not be
        // enough.
        BlockOf(list)->dirty = 1;
    }
    ++SndListDirtyCount;
}

void SndListRemoveAll(SndList** ownerSlot)
{
    SndList* list = *ownerSlot;
    if (!list)
        return;
    for (SndListNode* n = list->head.load(std::memory_order_acquire); n; n = n->next.load(std::memory_order_acquire))
        SndListFlagRemoved(list, n);
}

// Cuts the tie to the owner, so the slot's memory may go away before compaction frees the list.
void SndListRelease(SndList** ownerSlot)
{
    SndList* list = *ownerSlot;
    if (!list)
        return;
    SndListRemoveAll(ownerSlot);
    list->ownerSlot = nullptr;
    *ownerSlot = nullptr;
}

namespace {

// Rebuilds the chain in place from the unflagged nodes. With A, B, C and B flagged, A becomes the
// head, B is freed, A links to C and C becomes the tail.
void CompactOne(SndList* list)
{
    if (!list->dirty)
        return;
    SndListNode* kept = nullptr;
    SndListNode* n = list->head.load();
    list->head = nullptr;
    while (n) {
        // Read before the node is freed or its link cleared.
        SndListNode* next = n->next.load();
        if (n->removed) {
            n->~SndListNode();
            SndPoolFree(n, SndListNodePool);
        } else {
            n->next = nullptr;
            if (kept)
                kept->next = n;
            else
                list->head = n;
            kept = n;
        }
        n = next;
    }
    list->tail = kept;
    list->dirty = 0;
    if (!kept) {
        // Empties the owner's slot before the head goes, so the next append starts a new list.
        if (list->ownerSlot)
            *list->ownerSlot = nullptr;
        list->~SndList();
        SndPoolFree(list, SndListHeadPool);
    }
}

} // namespace

void SndCompactListsNow()
{
    std::lock_guard<std::mutex> guard(SndListLock());
    SndPoolIter it;
    SndPoolIterBegin(it, SndListHeadPool, true);
    while (void* p = it.Payload()) {
        SndPoolIterNext(it); // first advance: compaction may free this head and its block
        CompactOne(static_cast<SndList*>(p));
    }
    // Cleared only after the walk, which uses these flags to choose its blocks.
    for (SndPoolBlock* b = SndListHeadPool.blocks; b; b = b->next)
        b->dirty = 0;
    SndListDirtyCount = 0;
    SndPoolIterEnd(it);
}

SndListNode* SndListLiveFrom(SndListNode* n)
{
    while (n && n->removed.load(std::memory_order_acquire))
        n = n->next.load(std::memory_order_acquire);
    return n;
}

void SndListIterBegin(SndListIter& it, SndList** ownerSlot)
{
    it.ownerSlot = ownerSlot;
    SndList* list = ownerSlot ? *ownerSlot : nullptr;
    it.node = list ? SndListLiveFrom(list->head.load(std::memory_order_acquire)) : nullptr;
}

void SndListIterNext(SndListIter& it)
{
    if (it.node)
        it.node = SndListLiveFrom(it.node->next.load(std::memory_order_acquire));
}

void SndListIterRemove(SndListIter& it)
{
    if (!it.node)
        return;
    SndListFlagRemoved(it.ownerSlot ? *it.ownerSlot : nullptr, it.node);
    // The flagged node keeps its link until compaction, so stepping on from it works.
    SndListIterNext(it);
}
