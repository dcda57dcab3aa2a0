#pragma once

namespace wg {

// Makes the document controller open talk tables, archives and KEY indexes in
// their own windows (WindDocTLK, WindDocERF, WindDocKEY).
void registerArchiveWindowClasses();

} // namespace wg
