#ifndef KIVO_XML_NODEARENA_H
#define KIVO_XML_NODEARENA_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace Kivo
{
namespace XML
{

// Where the nodes of the DOM live. While a Scope is open on a thread (a
// builder making a document), nodes come from one arena in large blocks:
// no allocation of its own per node, and the blocks go back at once.
// Otherwise each node comes from the heap.
//
// Nodes are reference counted and may outlive their document, be moved to
// another one or be released in any order, so the arena counts its users:
// the open scope and every node still alive in it. The last one to go
// frees the blocks. Memory of a node released early is not reused before
// then; a document keeps at most what its parse made. The open scope takes
// users for its nodes ahead, in batches, and gives back those it did not
// use when it closes: one atomic count per batch of nodes made, not per
// node.
//
// Every node carries a small header naming its arena (none for the heap).
class NodeArena
{
public:
    static void* allocate(std::size_t size);
    static void deallocate(void* p) noexcept;

    // Makes a new arena current on this thread for its lifetime; scopes
    // nest (the previous one is current again afterwards).
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        NodeArena* _pArena;
        NodeArena* _pPrevious;
    };

    // Gathers the releases of nodes on this thread while it is open (a
    // document releasing its tree): those of one arena are counted here and
    // taken from the arena's users at once when the batch closes, instead of
    // one atomic count per node. Batches nest.
    class ReleaseBatch
    {
    public:
        ReleaseBatch() noexcept;
        ~ReleaseBatch();
        ReleaseBatch(const ReleaseBatch&) = delete;
        ReleaseBatch& operator=(const ReleaseBatch&) = delete;

    private:
        friend class NodeArena;

        NodeArena* _pArena = nullptr;
        std::size_t _count = 0;
        ReleaseBatch* _pPrevious;
    };

    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

private:
    NodeArena() = default;
    ~NodeArena();

    void* take(std::size_t size);
    // Users fewer; the last one deletes the arena.
    static void release(NodeArena* pArena, std::size_t users = 1) noexcept;

    struct Block
    {
        std::unique_ptr<unsigned char[]> data;
        std::size_t size;
    };
    std::vector<Block> _blocks;
    unsigned char* _pNext = nullptr;
    unsigned char* _pEnd = nullptr;
    // Atomic: nodes of one parse may be handed to other threads (a subtree
    // taken out of the document, say) and released there.
    std::atomic<std::size_t> _users{0};
    // Users counted ahead for nodes not made yet; only the thread of the
    // open scope makes nodes.
    std::size_t _reserved = 0;
    std::size_t _blockSize = FIRST_BLOCK_SIZE;

    enum
    {
        FIRST_BLOCK_SIZE = 16 * 1024,
        LAST_BLOCK_SIZE = 1024 * 1024,
        USERS_AHEAD = 256
    };
};

} // namespace XML
} // namespace Kivo

#endif
