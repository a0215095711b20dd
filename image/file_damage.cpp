#include "image/file_damage.h"

namespace brv {

std::string_view damage_text(FileDamage damage) {
  switch (damage) {
    case FileDamage::chain_short:
      return "damaged: the cluster chain ends before the file's size";
    case FileDamage::not_in_image:
      return "damaged: part of the file is not in the image";
    case FileDamage::read_error:
      return "damaged: part of the file was stored with read errors";
    case FileDamage::directory_lost:
      return "damaged: the directory has no cluster on the disk";
    case FileDamage::directory_not_in_image:
      return "damaged: part of the directory is not in the image";
    case FileDamage::none:
      break;
  }
  return "";
}

}  // namespace brv
