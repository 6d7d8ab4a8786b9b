#pragma once
// Registers every engine and game component class (idempotent).
void RegisterGameTypes();
