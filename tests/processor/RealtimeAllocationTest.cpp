// Counts every global allocation and release (operator new/delete and the C allocator)
// made on this thread while processBlock runs. From the first block of a new instance on,
// block processing must not touch the heap.

#include <gtest/gtest.h>

#include "RealtimeScenarios.h"

#include <atomic>
#include <cstdlib>
#include <new>

// glibc's own allocator entry points: the replacements below forward to these, because calling
// malloc from inside the replaced malloc would call itself.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
    // heapCalls is shared by all threads, but counting is per thread, so only calls made by the
    // thread that switched it on are counted.
    std::atomic<long> heapCalls { 0 };
    thread_local bool counting = false;

    void note() noexcept
    {
        if (counting)
            heapCalls.fetch_add (1, std::memory_order_relaxed);
    }

    void* allocate (size_t size)
    {
        note();
        // A zero size is raised to 1 so each new returns a distinct non-null pointer; a null
        // result becomes std::bad_alloc, as a throwing operator new requires.
        if (void* p = __libc_malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (size_t size, std::align_val_t alignment)
    {
        note();
        if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void release (void* p) noexcept
    {
        // Releasing null is not a heap call and is not counted.
        if (p != nullptr)
            note();
        __libc_free (p);
    }
}

extern "C"
{
    // The C allocator is replaced as well, so malloc-based allocations made inside processBlock
    // are counted too.
    void* malloc (size_t size) { note(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size) { note(); return __libc_calloc (count, size); }
    void* realloc (void* p, size_t size) { note(); return __libc_realloc (p, size); }
    void free (void* p) { if (p != nullptr) note(); __libc_free (p); }
}

// <new> declares the sized forms only where sized deallocation is on (clang leaves it off).
#ifndef __cpp_sized_deallocation
void operator delete (void* p, size_t) noexcept;
void operator delete[] (void* p, size_t) noexcept;
void operator delete (void* p, size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, size_t, std::align_val_t) noexcept;
#endif

void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
// The nothrow forms turn a bad_alloc from allocate into a null result.
void* operator new (size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Every delete form ignores size and alignment, since plain and memalign'd blocks are both freed
// with the same __libc_free.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, size_t) noexcept { release (p); }
void operator delete[] (void* p, size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p); }

TEST (RealtimeAllocation, BlockProcessingDoesNotTouchTheHeap)
{
    long blocks = 0, blocksThatAllocated = 0;

    OrvTest::playRealtimeScenarios ([&] (OrvProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const long before = heapCalls.load();
        // Counting is on only around processBlock, so the work a scenario does between blocks
        // (resizing the buffer, adding MIDI) is not counted.
        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;
        ++blocks;
        if (heapCalls.load() != before)
            ++blocksThatAllocated;
    });

    // With no blocks played, the zero count below would pass without testing anything.
    EXPECT_GT (blocks, 0);
    EXPECT_EQ (blocksThatAllocated, 0) << "of " << blocks << " blocks";
}

// Shows the replacements are in effect; otherwise the heap test would pass whatever processBlock
// did.
TEST (RealtimeAllocation, TheCounterSeesAllocations)
{
    counting = true;
    auto* p = new int (3);
    void* q = std::malloc (16);
    counting = false;
    delete p;
    std::free (q);
    // GE rather than EQ because heapCalls keeps the totals from earlier tests; the delete and free
    // come after counting stops and add nothing.
    EXPECT_GE (heapCalls.load(), 2);
}
