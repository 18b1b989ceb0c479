#pragma once

class FileInterface;
class SymbolCodeTable;

// The stored form of a SymbolCodeTable (an int32 leaf count, then SymbolCodeTable::
// kStoredLeafBytes per leaf) read from and written to a file at its position, as archive
// headers carry it.

// Reads a table at the file's position and builds it. The count is checked against the bytes
// left in the file (GetSize - Tell) before anything is allocated. False, with the table
// unchanged, for a missing or negative count, one the file cannot hold, or a short read; the
// file's position is then unspecified. Nothing is logged: the caller knows what it was reading.
bool ReadSymbolCodeTable(FileInterface& file, SymbolCodeTable& table);

// Writes the table at the file's position; false when the file takes fewer bytes.
bool WriteSymbolCodeTable(FileInterface& file, const SymbolCodeTable& table);
