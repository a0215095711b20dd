/*
 * Maps each kind of damage to the message that reports it, with no number or text filled in.
 */
#include "image/file_damage.h"

namespace brv {

Message damage_message(FileDamage damage) {
  switch (damage) {
    case FileDamage::chain_short: return {MessageId::file_chain_short, 0, {}, {}};
    case FileDamage::not_in_image: return {MessageId::file_not_in_image, 0, {}, {}};
    case FileDamage::read_error: return {MessageId::file_read_error, 0, {}, {}};
    case FileDamage::directory_lost: return {MessageId::directory_lost, 0, {}, {}};
    case FileDamage::directory_not_in_image: return {MessageId::directory_not_in_image, 0, {}, {}};
    case FileDamage::directory_too_long: return {MessageId::directory_too_long, 0, {}, {}};
    case FileDamage::directory_read_error: return {MessageId::directory_read_error, 0, {}, {}};
    case FileDamage::cross_linked: return {MessageId::file_cross_linked, 0, {}, {}};
    // Leaves the switch for the empty message below. With no default label, a compiler can warn
    // when a new kind of damage has no case here.
    case FileDamage::none: break;
  }
  return {};
}

}  // namespace brv
