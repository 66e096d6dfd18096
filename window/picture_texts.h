/*
 * Gives the drawing code short names for its entries in the Message enum. The constants hold no
 * text: Say or Tr looks the words up while the picture is being drawn, and the values after %1
 * must be passed in the order the message expects.
 */
#pragma once
// The words of the loop picture: names for its messages in the list of every
// message (messages.h). %1 … are times (m:ss.mmm) unless said otherwise.

#include "window/messages.h"

namespace vemto::picture_texts {

inline constexpr Message kLoopStart = Message::PictureLoopStart;
inline constexpr Message kCut = Message::PictureCut;
inline constexpr Message kRepeatsFrom = Message::PictureRepeatsFrom;
inline constexpr Message kBreaks = Message::PictureBreaks;
inline constexpr Message kSongEnds = Message::PictureSongEnds;
inline constexpr Message kLogEnds = Message::PictureLogEnds;
inline constexpr Message kSearchStart = Message::PictureSearchStart;
inline constexpr Message kBody = Message::PictureBody;
inline constexpr Message kReplay = Message::PictureReplay;
inline constexpr Message kRepetition = Message::PictureRepetition;
inline constexpr Message kSilence = Message::PictureSilence;
// Takes the candidate's place in the list, counted from 0, and not a time; the drawing appends the
// Rating message with the times.
inline constexpr Message kCandidate = Message::PictureCandidate;
inline constexpr Message kRefused = Message::PictureRefused;
inline constexpr Message kUnreadable = Message::PictureUnreadable;
inline constexpr Message kSilent = Message::PictureSilent;
inline constexpr Message kSeamTitle = Message::PictureSeamTitle;
// Takes two counts, agreeing first, then differing.
inline constexpr Message kSeamCounts = Message::PictureSeamCounts;
inline constexpr Message kAgrees = Message::PictureAgrees;
inline constexpr Message kDiffers = Message::PictureDiffers;
inline constexpr Message kEarlierPass = Message::PictureEarlierPass;
inline constexpr Message kLaterPass = Message::PictureLaterPass;
inline constexpr Message kSeamChannels = Message::PictureSeamChannels;
inline constexpr Message kSong = Message::PictureSong;
// Takes the song's number first, then its start and end.
inline constexpr Message kSongSpan = Message::PictureSongSpan;

}  // namespace vemto::picture_texts
