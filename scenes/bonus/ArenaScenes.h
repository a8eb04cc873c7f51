#pragma once
// What the arena (50), the hideout (50H1), the frozen room (51) and its rune pairs (51P1) share.

// An item used that stays in the inventory: the cursor lets go of it and it goes back to its
// slot, with no "it doesn't work here" from the drop check.
void LetGoOfCarriedItem();

// An item used that stays in hand for its next use: only the drop check is called off.
void KeepCarriedItem();
