// A scene: the roots of one element tree, with the searches the game uses.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/element.h"

namespace motos {

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  const std::string& name() const { return name_; }

  Element* AddRoot(std::unique_ptr<Element> e);
  const std::vector<std::unique_ptr<Element>>& roots() const { return roots_; }

  // The first shown element with this name (tree order).
  Element* Find(std::string_view name) const;
  // The first element with this name, hidden ones included.
  Element* FindAmongAll(std::string_view name) const;
  // Every element with this name, hidden ones included.
  std::vector<Element*> FindAllNamed(std::string_view name) const;
  // Every element in tree order (hidden too).
  void Walk(const std::function<void(Element*)>& fn) const;

  // Removal happens at the end of the frame.
  void Destroy(Element* e);
  void FlushDestroyed();
  size_t PendingDestroyCount() const { return pending_.size(); }

  // Whether this scene is the one the engine runs (its elements get engine calls).
  bool running() const { return running_; }

 private:
  friend class Element;
  friend class Engine;
  std::unique_ptr<Element> Detach(Element* e);
  std::string name_;
  std::vector<std::unique_ptr<Element>> roots_;
  std::vector<ElementRef> pending_;
  bool running_ = false;
};

}  // namespace motos
