#include "fuzz/corpus_rows.h"

namespace brv::fuzz {

void add_floppy_container_rows(std::vector<CorpusRow>&) {}

}  // namespace brv::fuzz
