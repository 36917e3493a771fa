// The numbers the crawl names its things by, each a type of its own (typed_id.h): a record of the
// store (the queue), a page of this run, a request to the transfer scheduler. The store itself
// counts its records as plain numbers (url_store.h); the crawl names them RecordNumber from there.
#pragma once

#include <cstdint>

#include "typed_id.h"

namespace harvalo {

// A record of the URL store, from 1; 0 for none (an address from the box, or a cursor past the
// last record).
using RecordNumber = TypedId<struct RecordTag, int32_t>;
// A page of this run, in the order of their turns, from 1.
using PageNumber = TypedId<struct PageTag, int64_t>;
// A request to the transfer scheduler, from 1.
using RequestId = TypedId<struct RequestTag, int>;

}  // namespace harvalo
