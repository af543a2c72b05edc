#pragma once

#include <vector>

#include "sysinfo/inventory_rows.h"
#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo {

// Reads the inventory rows from WMI on the calling thread, which it
// initialises for COM itself (and leaves again at the end): meant for a worker
// thread. Returns the text of every row whose query ran; a row whose query
// failed has no entry. Raises ComError when COM, the locator or the connection
// fails.
//
// Without a reducer the last instance's value stands; with one, the values of
// all instances (in enumeration order, each with an empty key) are reduced. An
// instance without a value for the property (failed read, NULL, not a string)
// is skipped.
WmiInventoryResult getWmiObjectProperties(wbem::Runtime& runtime,
                                          const std::vector<WmiInventoryProperty>& rows);

}  // namespace pelora::sysinfo
