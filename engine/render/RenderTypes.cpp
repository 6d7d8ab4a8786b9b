namespace qe {
// One line per drawing and interface component class.
void RegisterRenderTypes() {}
}  // namespace qe
