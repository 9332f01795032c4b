// Commands as a tree: linking, names, paths and texts, and which children
// are listed and offered.
#include "lib/command/command.hpp"

#include <algorithm>
#include <utility>

#include "lib/command/internal.hpp"
#include "lib/secret/secret.hpp"

namespace orsolan::lib::command {

Command::Command(Options options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

Command::~Command() = default;

void Command::AddCommand(Command& child) {
  // Linking a command under itself or its own descendant would make a loop.
  for (const Command* c = this; c != nullptr; c = c->Parent()) {
    if (c == &child) return;
  }
  if (child.impl_->parent != nullptr) child.impl_->parent->RemoveCommand(child);
  child.impl_->parent = this;
  impl_->children.push_back(&child);
}

void Command::RemoveCommand(Command& child) {
  auto& children = impl_->children;
  const auto it = std::find(children.begin(), children.end(), &child);
  if (it == children.end()) return;
  children.erase(it);
  child.impl_->parent = nullptr;
}

FlagSet& Command::PersistentFlags() { return impl_->persistent; }

FlagSet& Command::Flags() {
  MergeFlags(*this);
  return impl_->flags;
}

std::string_view Command::Name() const {
  const std::string_view use = impl_->options.use;
  return use.substr(0, use.find(' '));
}

const std::string& Command::Use() const { return impl_->options.use; }
const std::string& Command::Short() const { return impl_->options.shortText; }
const std::string& Command::Long() const { return impl_->options.longText; }
bool Command::Runnable() const { return static_cast<bool>(impl_->options.run); }
std::string_view Command::Output() const { return impl_->options.output; }
void Command::SetVersion(std::string version) { impl_->version = std::move(version); }
const std::string& Command::Version() const { return impl_->version; }
Command* Command::Parent() const { return impl_->parent; }
const std::vector<Command*>& Command::Children() const { return impl_->children; }

std::string Command::CommandPath() const {
  std::vector<std::string_view> names;
  for (const Command* c = this; c != nullptr; c = c->Parent()) names.push_back(c->Name());
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path.push_back(' ');
    path.append(*it);
  }
  return path;
}

std::string Command::HelpText() { return HelpOf(*this); }
std::string Command::UsageText() { return UsageOf(*this); }

Command* ChildNamed(const Command& cmd, std::string_view name) {
  for (Command* child : cmd.Children()) {
    if (child->Name() == name) return child;
  }
  return nullptr;
}

bool IsAvailable(const Command& cmd) {
  const Command::Impl& impl = Access::Of(cmd);
  if (impl.hidden || impl.helpChild) return false;
  if (cmd.Runnable()) return true;
  return std::any_of(cmd.Children().begin(), cmd.Children().end(),
                     [](const Command* child) { return IsAvailable(*child); });
}

std::vector<Command*> ListedChildren(const Command& cmd) {
  std::vector<Command*> listed;
  for (Command* child : cmd.Children()) {
    if (Access::Of(*child).helpChild || IsAvailable(*child)) listed.push_back(child);
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return listed;
}

WipeWordsOnExit::~WipeWordsOnExit() {
  for (std::string& word : words_) secret::WipeString(word);
  words_.clear();
}

}  // namespace orsolan::lib::command
