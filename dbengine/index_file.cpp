#include "dbengine/index_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dbengine/byte_order.h"
#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/write_journal.h"

uint32_t Ndx_Root(const DbIndex* index) { return Le_Get32(index->header); }
uint32_t Ndx_NextFree(const DbIndex* index) { return Le_Get32(index->header + 4); }
uint16_t Ndx_KeyLength(const DbIndex* index) { return Le_Get16(index->header + 12); }
uint16_t Ndx_KeysPerBlock(const DbIndex* index) { return Le_Get16(index->header + 14); }
uint16_t Ndx_KeyType(const DbIndex* index) { return Le_Get16(index->header + 16); }
uint16_t Ndx_EntrySize(const DbIndex* index) { return Le_Get16(index->header + 18); }
bool Ndx_Unique(const DbIndex* index) { return index->header[23] != 0; }
void Ndx_SetRoot(DbIndex* index, uint32_t block) { Le_Put32(index->header, block); }
void Ndx_SetNextFree(DbIndex* index, uint32_t block) { Le_Put32(index->header + 4, block); }

std::string Ndx_Expression(const DbIndex* index)
{
    const char* text = reinterpret_cast<const char*>(index->header + 24);
    std::string expression(text, strnlen(text, kNdxBlockSize - 24));
    while (!expression.empty() && expression.back() == ' ') expression.pop_back();
    return expression;
}

uint32_t Ndx_TakeBlock(DbIndex* index)
{
    uint32_t block = Ndx_NextFree(index);
    Ndx_SetNextFree(index, block + 1);
    index->headerDirty = true;
    return block;
}

uint16_t Ndx_EntryCount(const DbNode* node) { return Le_Get16(node->image); }
void Ndx_SetEntryCount(DbNode* node, uint16_t k) { Le_Put16(node->image, k); }

uint8_t* Ndx_Entry(const DbIndex* index, DbNode* node, int i)
{
    return node->image + 4 + i * Ndx_EntrySize(index);
}

const uint8_t* Ndx_Entry(const DbIndex* index, const DbNode* node, int i)
{
    return node->image + 4 + i * Ndx_EntrySize(index);
}

uint32_t Ndx_Child(const DbIndex* index, const DbNode* node, int i)
{
    return Le_Get32(Ndx_Entry(index, node, i));
}

uint32_t Ndx_RecNo(const DbIndex* index, const DbNode* node, int i)
{
    return Le_Get32(Ndx_Entry(index, node, i) + 4);
}

const uint8_t* Ndx_Key(const DbIndex* index, const DbNode* node, int i)
{
    return Ndx_Entry(index, node, i) + 8;
}

void Ndx_SetChild(const DbIndex* index, DbNode* node, int i, uint32_t child)
{
    Le_Put32(Ndx_Entry(index, node, i), child);
}

void Ndx_SetRecNo(const DbIndex* index, DbNode* node, int i, uint32_t recno)
{
    Le_Put32(Ndx_Entry(index, node, i) + 4, recno);
}

void Ndx_SetKeyBytes(const DbIndex* index, DbNode* node, int i, const uint8_t* key)
{
    std::memcpy(Ndx_Entry(index, node, i) + 8, key, Ndx_KeyLength(index));
}

namespace {

uint16_t entrySizeFor(uint16_t keyLength)
{
    return static_cast<uint16_t>(((keyLength - 1) & ~3) + 12);
}

void freeIndex(DbIndex* index)
{
    if (index->stream) std::fclose(index->stream);
    for (DbNode* node = index->root; node;) {
        DbNode* lower = node->lower;
        delete node;
        node = lower;
    }
    delete index;
}

// A header that other software may have written differently in its unused bytes, but whose
// sizes and block numbers must be sound before any block is trusted.
bool headerIsSound(const DbIndex* index, uint64_t fileSize)
{
    uint16_t keyLength = Ndx_KeyLength(index);
    if (keyLength < 1 || keyLength > kNdxMaxKeyLength) return false;
    if (Ndx_KeyType(index) > kNdxNumericKey) return false;
    if (Ndx_KeyType(index) == kNdxNumericKey && keyLength != 8) return false;
    uint16_t entrySize = entrySizeFor(keyLength);
    if (Ndx_EntrySize(index) != entrySize) return false;
    uint16_t keysPerBlock = Ndx_KeysPerBlock(index);
    if (keysPerBlock < 2 || keysPerBlock > 508 / entrySize) return false;
    uint64_t fileBlocks = (fileSize + kNdxBlockSize - 1) / kNdxBlockSize;
    uint32_t root = Ndx_Root(index);
    uint32_t nextFree = Ndx_NextFree(index);
    return root >= 1 && root < nextFree && nextFree <= fileBlocks;
}

// A block image is usable when its count fits the block.
bool blockIsSound(const DbIndex* index, const uint8_t* image)
{
    return Le_Get16(image) <= Ndx_KeysPerBlock(index);
}

// The buffer of the level below the current one, allocated the first time it is reached.
DbNode* nextLevelBuffer(DbIndex* index)
{
    DbNode* parent = index->current;
    DbNode* slot = parent ? parent->lower : index->root;
    if (slot) return slot;
    int level = parent ? parent->level + 1 : 0;
    if (level >= kNdxMaxDepth) {
        Db_RaiseError(DbError::Read);  // deeper than any real tree: the children form a cycle
        return nullptr;
    }
    slot = new DbNode;
    slot->level = level;
    slot->upper = index->last;
    if (parent)
        parent->lower = slot;
    else
        index->root = slot;
    index->last = slot;
    return slot;
}

}  // namespace

bool Ndx_ReadBlock(DbIndex* index, uint32_t block, uint8_t* image)
{
    if (block == 0) return false;
    if (const uint8_t* held = index->blocks.find(block)) {
        std::memcpy(image, held, kNdxBlockSize);
    } else {
        if (!Io_ReadAt(index->stream, uint64_t{block} * kNdxBlockSize, image, kNdxBlockSize))
            return false;
        index->blocks.keep(block, image);
    }
    return blockIsSound(index, image);
}

namespace {

DbIndex* openIndex(const std::string& path, bool readOnly)
{
    auto* index = new DbIndex;
    index->stream = std::fopen(path.c_str(), readOnly ? "rb" : "r+b");
    if (!index->stream) {
        Db_NoteFileFailure(errno, path);
        freeIndex(index);
        Db_RaiseError(DbError::NoFile);
        return nullptr;
    }
    index->name = path;
    index->readOnly = readOnly;
    if (!Ndx_Reload(index)) {
        freeIndex(index);
        return nullptr;
    }
    return index;
}

}  // namespace

bool Ndx_Reload(DbIndex* index)
{
    Ndx_ForgetBlocks(index);
    if (!Io_ReadAt(index->stream, 0, index->header, kNdxBlockSize) ||
        !headerIsSound(index, Io_FileSize(index->stream))) {
        Db_RaiseError(DbError::Read);
        return false;
    }
    index->headerDirty = false;
    return true;
}

DbIndex* Ndx_Open(const std::string& path) { return openIndex(path, false); }
DbIndex* Ndx_OpenReadOnly(const std::string& path) { return openIndex(path, true); }

// The file itself is made by the build (index_build.h), complete, under the name.
DbIndex* Ndx_Create(const std::string& path, const std::string& expression, bool unique)
{
    auto* index = new DbIndex;
    index->name = path;
    std::string text = expression.substr(0, kNdxBlockSize - 26) + " ";
    std::memcpy(index->header + 24, text.data(), text.size());
    index->header[23] = unique ? 1 : 0;
    return index;
}

void Ndx_SetKey(DbIndex* index, uint16_t keyType, uint16_t keyLength)
{
    uint16_t entrySize = entrySizeFor(keyLength);
    Le_Put16(index->header + 16, keyType);
    Le_Put16(index->header + 12, keyLength);
    Le_Put16(index->header + 18, entrySize);
    Le_Put16(index->header + 14, static_cast<uint16_t>(508 / entrySize));
    index->headerDirty = true;
}

void Ndx_StartWalk(DbIndex* index)
{
    index->descents = std::max<uint32_t>(Ndx_NextFree(index), 1) + kNdxMaxDepth;
}

DbNode* Ndx_Load(DbIndex* index, uint32_t block)
{
    if (block != 0) {
        if (index->descents == 0) {
            Db_RaiseError(DbError::Read);  // more loads than blocks: children shared or in a cycle
            return nullptr;
        }
        --index->descents;
    }
    DbNode* node = nextLevelBuffer(index);
    if (!node) return nullptr;
    if (block != 0 && block != node->block) {
        if (!Ndx_ReadBlock(index, block, node->image)) {
            node->block = 0;
            Db_RaiseError(DbError::Read);
            return nullptr;
        }
        node->block = block;
    }
    index->current = node;
    return node;
}

DbNode* Ndx_NewNode(DbIndex* index, uint32_t block)
{
    DbNode* node = Ndx_Load(index, 0);
    if (node) node->block = block;
    return node;
}

void Ndx_WriteNode(DbIndex* index, DbNode* node)
{
    if (Db_WritesStopped(index)) return;
    index->blocks.change(node->block, node->image);
}

namespace {

// Keeps what a block held before its first overwrite in the running write (inFile: what the
// file holds there, when the caller knows it). A block at or past the first free block at the
// start of the write needs no copy: the put-back cuts it off.
void keepBlock(DbIndex* index, uint32_t block, const uint8_t* inFile)
{
    const std::vector<uint8_t>* header = index->journal ? index->journal->Kept(index, 0) : nullptr;
    if (!header || block >= Le_Get32(header->data() + 4)) return;
    index->journal->Keep(index, uint64_t{block} * kNdxBlockSize, kNdxBlockSize, inFile);
}

}  // namespace

bool Db_WritesStopped(const DbIndex* index) { return index->journal && index->journal->Stopped(); }

void Ndx_JoinWrite(DbIndex* index, DbJournal* journal)
{
    index->journal = journal;
    std::array<uint8_t, kNdxBlockSize> header;
    std::memcpy(header.data(), index->header, kNdxBlockSize);
    journal->AddFile(index, index->stream, index->stream ? Io_FileSize(index->stream) : 0, [index, header] {
        std::memcpy(index->header, header.data(), kNdxBlockSize);
        index->headerDirty = false;
        Ndx_ForgetBlocks(index);
    });
    journal->Keep(index, 0, kNdxBlockSize, index->header);
}

bool Ndx_WriteChanges(DbIndex* index)
{
    return index->blocks.writeChanges(
        [index](uint32_t block, const uint8_t* inFile) { keepBlock(index, block, inFile); },
        [index](uint32_t first, const uint8_t* images, size_t count) {
            return Io_WriteAt(index->stream, uint64_t{first} * kNdxBlockSize, images, count * kNdxBlockSize);
        });
}

void Ndx_ForgetBlocks(DbIndex* index)
{
    for (DbNode* node = index->root; node; node = node->lower) node->block = 0;
    index->blocks.clear();
    index->current = nullptr;
    index->currentKey = nullptr;
}

void Ndx_Flush(DbIndex* index)
{
    if (index->journal) return;  // the running write puts everything on disk when it ends
    if (index->blocks.hasChanges() && !Ndx_WriteChanges(index)) Db_RaiseError(DbError::Write);
    if (index->headerDirty) {
        if (!Io_WriteAt(index->stream, 0, index->header, kNdxBlockSize))
            Db_RaiseError(DbError::Write);
        index->headerDirty = false;
    }
    if (index->stream && !Io_Commit(index->stream)) Db_RaiseError(DbError::Write);
}

void Ndx_Close(DbIndex* index)
{
    if (!index) return;
    if (index->stream) Ndx_Flush(index);
    freeIndex(index);
}
