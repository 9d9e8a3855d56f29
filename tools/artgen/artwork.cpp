/*
 * Runs the five makers in Artwork's field order, since the list fills fields by position.
 */
#include "artwork.h"

namespace artgen {

Artwork MakeArtwork() {
  return {MakeNebula(), MakeMarble(), MakeBanner(), MakeEmblem(), MakeTitleFont()};
}

}  // namespace artgen
