namespace qe {
// One line per physics component class.
void RegisterPhysicsTypes() {}
}  // namespace qe
