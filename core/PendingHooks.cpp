// Temporary definitions so the foundation links while the signal path, the
// analysers, the analog stage, the oversampler and the editor bridge land.
// Each block goes away when its real implementation arrives.
#include "core/TavrelT510.h"

namespace tavrel {

// --- editor bridge hooks
void TavrelT510::HandleEditorOpen() {}
void TavrelT510::HandleIdle() {}
bool TavrelT510::HandlePageMessage(int, int, int, const void*) { return true; }

} // namespace tavrel
