#pragma once

// The name tables the engine registers at start-up: the String-keyed maps (to text, to flag, to
// position, to lists of texts), the nested string arrays and the Symbol-to-Symbol map. Their
// descriptions are the templates' own; registering them early lets the class table of a meta
// stream find them by hash before any code has asked for them. Calling it again changes
// nothing. Main thread only.
//
// String keys order byte-wise as unsigned bytes, a prefix first, so every key that starts with
// an upper-case letter sorts before every key that starts with a lower-case one. Symbol keys
// order as unsigned 64-bit values. A Symbol keeps no text, so Symbol-keyed maps name their
// entries with the empty text.
void RegisterStringAndSymbolMaps();
