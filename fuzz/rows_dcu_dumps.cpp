#include "fuzz/corpus_rows.h"

namespace brv::fuzz {

void add_dcu_and_dump_rows(std::vector<CorpusRow>&) {}

}  // namespace brv::fuzz
