#include "image/file_damage.h"

namespace brv {

std::string_view damage_text(FileDamage damage) {
  switch (damage) {
    case FileDamage::chain_short:
      return "damaged: the cluster chain ends before the file's size";
    case FileDamage::beyond_image:
      return "damaged: part of the file lies beyond the end of the image";
    case FileDamage::none:
      break;
  }
  return "";
}

}  // namespace brv
