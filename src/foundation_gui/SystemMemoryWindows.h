#pragma once

namespace wg {

// The window part of SystemMemory.
namespace SystemMemory {
// Brings the program to the front: its front window is raised and activated.
void BringAppToFront();
} // namespace SystemMemory

} // namespace wg
