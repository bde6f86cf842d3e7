#pragma once
// Who the client shows: principals and their avatar keys, user records, the
// people directory, avatar images with their resampler, and the decoder of
// the untrusted images that photos arrive as.
//
// Everything here is plain owned data and pure functions. The directory is
// owned by the application's event drain on the frame thread; the resampler
// and the decoder run on whatever thread calls them (REST workers, the
// user service's resample thread) and share nothing.
//
// Never: let two principals that merely share a 64-bit key stand for each
// other (maps may index by the hash but always compare variant and text),
// allocate pixel memory before a header's size passed the pixel cap, or
// compute an image size without checked arithmetic.
//
//   identity-core/principal.hpp     `Principal`, `AvatarKey`, `UserId`,
//                                   `PhotoState`, `User`, `AvatarError`,
//                                   `first_nonblank`
//   identity-core/directory.hpp     `Directory`, `DirectoryEvent`
//   identity-core/avatar.hpp        `AvatarImage`, `avatar::resample_square`,
//                                   `avatar::resample_tile`
//   identity-core/image_decode.hpp  `decode_image` (PNG, JPEG) with a pixel cap
//   identity-core/avatar_feed.hpp   `UserService`, `avatar_feed::pump`,
//                                   `avatar_feed::request_photos`
//   identity-core/mock_user_service.hpp  `MockUserService` (mock mode)
#include "identity-core/avatar.hpp"
#include "identity-core/avatar_feed.hpp"
#include "identity-core/directory.hpp"
#include "identity-core/image_decode.hpp"
#include "identity-core/mock_user_service.hpp"
#include "identity-core/principal.hpp"
