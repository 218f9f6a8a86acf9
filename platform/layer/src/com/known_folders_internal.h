// The known-folder catalogue as the manager and folder objects see it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <w32layer/control_com.h>

#include "com_internal.h"

namespace w32layer::detail {

using KnownFolderCatalogue = std::vector<KnownFolderEntry>;

// The catalogue of a 64-bit or a 32-bit process on the layer's drive C.
std::shared_ptr<const KnownFolderCatalogue> DefaultKnownFolders(KnownFolderView view);

// What a manager created now sees: the innermost test catalogue, else the default one
// in the selected view.
std::shared_ptr<const KnownFolderCatalogue> CurrentKnownFolders();

// The manager for CoCreateInstance, asked for the interface iid.
HRESULT CreateKnownFolderManager(REFIID iid, void** object);

// A folder object for entry `index` of the catalogue, with one reference; null when memory
// runs out.
IKnownFolder* NewKnownFolder(std::shared_ptr<const KnownFolderCatalogue> catalogue,
                             std::size_t index);

}  // namespace w32layer::detail
