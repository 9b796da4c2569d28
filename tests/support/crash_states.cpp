// The crash model of crash_states.h.
#include "support/crash_states.h"

#include <gtest/gtest.h>

namespace crash_states {

// Replays recorded calls over a model of some directories and lists what a crash could leave at
// each point. Disk starts with the files found as durable; apply queues writes and name changes as
// pending, and a sync folds them into the durable state. Names refer to files by index, so content
// follows a file through links and renames. imagesOf asks for the images before applying each sync
// or rename, and expectOldNewOrNoHeader puts each image on the real disk, reads it back and
// tallies the result.
void Image::putInPlace() const {
  std::error_code ignored;
  for (const auto& dir : dirs) {
    // Old names go first: those absent from the image must vanish, and create_symlink would fail
    // on an existing name with its error ignored. The is_symlink test is needed because
    // is_directory follows links.
    for (const auto& entry : std::filesystem::directory_iterator(dir.first))
      if (!entry.is_directory(ignored) || entry.is_symlink(ignored))
        std::filesystem::remove(entry.path(), ignored);
    for (const auto& file : dir.second) {
      const std::string path = dir.first + "/" + file.first;
      if (file.second.symlink)
        std::filesystem::create_symlink(file.second.bytes, path, ignored);
      else
        testing_support::writeFile(path, file.second.bytes);
    }
  }
}

Disk::Disk(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    Dir& dir = dirs[normal(path)];
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      struct stat st;
      const std::string name = entry.path().filename().string();
      // lstat describes a symlink itself, not its target; subdirectories are left out of the
      // model.
      if (::lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
      const FileId id{st.st_dev, st.st_ino};
      int& file = byId[id];
      // The map gives 0 for an id not seen before, and slot 0 of files is reserved, so the first
      // file gets index 1. A second hard link finds the index already set and shares the content.
      if (file == 0) {
        file = static_cast<int>(files.size());
        File made;
        made.symlink = S_ISLNK(st.st_mode);
        made.synced = made.symlink ? std::filesystem::read_symlink(entry.path()).string()
                                   : testing_support::readFile(entry.path().string());
        files.push_back(made);
      }
      dir.durable[name] = file;
    }
  }
}

void Disk::apply(const Call& call) {
  // A failed call changed nothing, so it must leave no pending effect.
  if (call.result < 0) return;
  const bool creates = call.kind == "createAt" || call.kind == "createUnnamed" ||
                       (call.kind == "openLock" && call.creates);
  if (creates) {
    // A new file can reuse the inode number of a removed one. The id is therefore pointed at a
    // fresh entry, while names still durable on the disk keep the old index and its bytes.
    byId[call.file] = static_cast<int>(files.size());
    files.push_back(File());
    positions[call.fd] = 0;
    // An unnamed file gets no directory operation until linkUnnamed, so before that its writes
    // show up in no image.
    if (call.kind != "createUnnamed") op(call.dir, {Op::create, call.name, "", byId[call.file]});
  } else if (call.kind == "linkUnnamed") {
    op(call.dir, {Op::create, call.to, "", fileOf(call)});
  } else if (call.kind == "renameAt") {
    op(call.dir, {Op::rename, call.name, call.to, 0});
  } else if (call.kind == "unlinkAt") {
    op(call.dir, {Op::unlink, call.name, "", 0});
  } else if (call.kind == "syncDirectoryAt") {
    const auto found = dirs.find(normal(call.dir));
    if (found != dirs.end()) {
      // The durable names are computed from the pending list, so the list can be cleared only
      // afterwards.
      found->second.durable = found->second.after(found->second.pending.size());
      found->second.pending.clear();
    }
  } else if (call.kind == "fsync" || call.kind == "fdatasync") {
    // Index 0 is no file, so a sync of a file outside the model does nothing.
    if (fileOf(call) > 0) {
      File& file = files[static_cast<std::size_t>(fileOf(call))];
      file.synced = file.with(file.pending.size());
      file.pending.clear();
    }
  } else if (call.kind == "write" || call.kind == "pwrite" || call.kind == "copyFileRange") {
    std::int64_t at = call.offset;
    // A plain write goes to the descriptor's position, which is tracked here: after writes of 10
    // and 5 bytes from 0, the second lies at 10 and the position is 15. The other two kinds carry
    // their own offset and leave the position alone.
    if (call.kind == "write") {
      at = positions[call.fd];
      positions[call.fd] += call.result;
    }
    // Only the bytes the call reported as written count: a write of 8 that returned 5 queues 5.
    write(call, {at, call.bytes.substr(0, static_cast<std::size_t>(call.result)), -1});
  } else if (call.kind == "truncate") {
    write(call, {0, "", call.size});
  }
}

std::vector<Image> Disk::images(const std::string& crash) const {
  std::vector<Image> made;
  // Each directory's first parts of its pending names, then each file's writes.
  std::vector<std::pair<std::string, std::size_t>> dirChoices;  // path, number of parts
  // One more than the pending count, since none of them is a choice too: 2 pending names in one
  // directory and 1 in another give 3 * 2 = 6 combinations.
  for (const auto& dir : dirs) dirChoices.emplace_back(dir.first, dir.second.pending.size() + 1);
  std::vector<std::size_t> dirAt(dirChoices.size(), 0);
  for (;;) {
    std::map<std::string, std::map<std::string, int>> names;
    std::string choices;
    for (std::size_t d = 0; d < dirChoices.size(); ++d) {
      names[dirChoices[d].first] = dirs.at(dirChoices[d].first).after(dirAt[d]);
      choices += dirChoices[d].first + ": " + std::to_string(dirAt[d]) + " of " +
                 std::to_string(dirChoices[d].second - 1) + " names; ";
    }
    addFileChoices(crash, choices, names, made);
    // Counts like an odometer: a directory that reaches its number of parts goes back to 0 and
    // carries into the next. When the last one wraps too, d equals the size and all combinations
    // are done.
    std::size_t d = 0;
    while (d < dirAt.size() && ++dirAt[d] == dirChoices[d].second) dirAt[d++] = 0;
    if (d == dirAt.size()) break;
  }
  return made;
}

std::string Disk::File::with(std::size_t n) const {
  std::string bytes = synced;
  for (std::size_t i = 0; i < n; ++i) {
    const Write& w = pending[i];
    if (w.size >= 0) {
      // A truncate can also grow the file, and resize then fills with zero bytes.
      bytes.resize(static_cast<std::size_t>(w.size));
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(w.offset);
    // A write past the end leaves a gap of zeros: "x" at offset 4 over "ab" gives 5 bytes, the
    // third and fourth being zero.
    if (bytes.size() < at + w.bytes.size()) bytes.resize(at + w.bytes.size());
    bytes.replace(at, w.bytes.size(), w.bytes);
  }
  return bytes;
}

std::map<std::string, int> Disk::Dir::after(std::size_t n) const {
  std::map<std::string, int> names = durable;
  for (std::size_t i = 0; i < n; ++i) {
    const Op& o = pending[i];
    if (o.kind == Op::create) {
      names[o.name] = o.file;
    } else if (o.kind == Op::unlink) {
      names.erase(o.name);
    } else if (names.count(o.name) != 0) {
      // Replaces whatever the target name referred to. The count check before keeps a missing
      // source from being inserted as file 0.
      names[o.to] = names[o.name];
      names.erase(o.name);
    }
  }
  return names;
}

std::string Disk::normal(const std::string& path) {
  // lexically_normal keeps a trailing slash, so it is stripped to make "a/./b/" and "a/b" one key;
  // the root "/" stays.
  std::string p = std::filesystem::path(path).lexically_normal().string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

int Disk::fileOf(const Call& call) const {
  const auto found = byId.find(call.file);
  return found == byId.end() ? 0 : found->second;
}

void Disk::op(const std::string& dir, const Op& o) {
  const auto found = dirs.find(normal(dir));
  if (found == dirs.end()) {
    ++unknown;
    return;
  }
  found->second.pending.push_back(o);
}

void Disk::write(const Call& call, const Write& w) {
  const int file = fileOf(call);
  if (file == 0) {
    ++unknown;
    return;
  }
  files[static_cast<std::size_t>(file)].pending.push_back(w);
}

void Disk::addFileChoices(const std::string& crash, const std::string& dirChoices,
                          const std::map<std::string, std::map<std::string, int>>& names,
                          std::vector<Image>& made) const {
  // Only files that have a name and pending writes are varied; others would just multiply equal
  // images. A file with two names is listed once, so both show the same content.
  std::vector<int> named;
  for (const auto& dir : names)
    for (const auto& name : dir.second)
      if (std::find(named.begin(), named.end(), name.second) == named.end() &&
          !files[static_cast<std::size_t>(name.second)].pending.empty())
        named.push_back(name.second);
  // Per file: 0 none, 1 all, 2 all but the last (where there are two or more).
  std::vector<int> choice(named.size(), 0);
  for (;;) {
    Image image;
    image.crash = crash;
    image.choices = dirChoices;
    std::map<int, std::string> contents;
    for (std::size_t i = 0; i < named.size(); ++i) {
      const File& f = files[static_cast<std::size_t>(named[i])];
      const std::size_t n = choice[i] == 0   ? 0
                            : choice[i] == 1 ? f.pending.size()
                                             : f.pending.size() - 1;
      contents[named[i]] = f.with(n);
      image.choices += "file " + std::to_string(named[i]) + ": " + std::to_string(n) + " of " +
                       std::to_string(f.pending.size()) + " writes; ";
    }
    for (const auto& dir : names)
      for (const auto& name : dir.second) {
        const File& f = files[static_cast<std::size_t>(name.second)];
        const auto content = contents.find(name.second);
        image.dirs[dir.first][name.first] = {
            f.symlink, content == contents.end() ? f.synced : content->second};
      }
    // putInPlace clears only directories present in the image, so one without names needs its
    // entry too.
    for (const auto& dir : dirs) image.dirs[dir.first];  // an empty one too
    made.push_back(image);
    std::size_t i = 0;
    while (i < choice.size()) {
      // With a single pending write, all but the last would equal none, so it has two choices.
      // Files with 1 and 4 pending writes give 2 * 3 = 6 images.
      const int choices = files[static_cast<std::size_t>(named[i])].pending.size() > 1 ? 3 : 2;
      if (++choice[i] < choices) break;
      choice[i++] = 0;
    }
    if (i == choice.size()) break;
  }
}

std::vector<Image> imagesOf(Disk disk, const std::vector<Call>& calls, int* unknown) {
  std::vector<Image> all;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    const bool point = call.kind == "fsync" || call.kind == "fdatasync" ||
                       call.kind == "syncDirectoryAt" || call.kind == "renameAt";
    if (point) {
      // Taken before the call is applied, while what it would make durable is still pending.
      std::vector<Image> images =
          disk.images("before call " + std::to_string(i + 1) + " (" + call.text + ")");
      all.insert(all.end(), images.begin(), images.end());
    }
    disk.apply(call);
  }
  std::vector<Image> last = disk.images("after the last call");
  all.insert(all.end(), last.begin(), last.end());
  if (unknown != nullptr) *unknown = disk.unknown;
  return all;
}

Recording recordingAt(const std::string& base) {
  Recording found{testing_support::readFile(base + ".vqr"), recordings::values(base), {}};
  const ivqr file(base);
  for (int i = 0; file.Status() == vqr_status::ok && i < file.Channels(); ++i)
    found.samples.push_back(testing_support::readFile(file.Chan(i)->File()));
  return found;
}

Found found(const std::string& base, const Recording& old, const Recording& fresh) {
  if (!testing_support::fileExists(base + ".vqr")) return Found::noHeader;
  const Recording now = recordingAt(base);
  // The new recording is compared first, so if old and new are equal every match counts as new.
  if (now == fresh) return Found::newWhole;
  if (now == old) return Found::oldWhole;
  return Found::broken;
}

void Tally::add(Found what, const std::string& where) {
  switch (what) {
    case Found::noHeader:
      ++noHeader;
      break;
    case Found::oldWhole:
      ++oldWhole;
      break;
    case Found::newWhole:
      ++newWhole;
      break;
    case Found::broken:
      // Keeps the place of the first broken image only; later ones just raise the count.
      if (broken++ == 0) firstBroken = where;
      break;
  }
}

void expectOldNewOrNoHeader(const Disk& before, const std::vector<Call>& calls,
                            const std::string& base, const Recording& old, const Recording& fresh) {
  Tally tally;
  int unknown = 0;
  for (const Image& image : imagesOf(before, calls, &unknown)) {
    image.putInPlace();
    tally.add(found(base, old, fresh), image);
  }
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(tally.broken, 0) << "first: " << tally.firstBroken;
  // These three guard against a run that proves nothing: with no calls recorded, no image would be
  // broken either.
  EXPECT_GT(tally.oldWhole, 0);
  EXPECT_GT(tally.newWhole, 0);
  EXPECT_GT(tally.noHeader, 0);
}

}  // namespace crash_states
