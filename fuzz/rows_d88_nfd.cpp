#include "fuzz/corpus_rows.h"

namespace brv::fuzz {

void add_d88_nfd_rows(std::vector<CorpusRow>&) {}

}  // namespace brv::fuzz
