/*
 * Finds references whose object number lies outside a PDF's cross-reference table and gives two
 * ways to copy around them. In the first, findDanglingReferences records the places,
 * clearDanglingReferences empties them for the time of a copy, and restoring or dropping the list
 * fills them again. In the second, graftWithoutDanglingReferences skips them while it copies and
 * leaves the source alone. Both rest on the range test in isDangling. The records own their
 * holders, so a filled list has to end in dropDanglingReferences.
 */
#include "dangling_references.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <unordered_map>

namespace zelk {
namespace {

// `objects` is the table's length and counts entry 0, so with a length of 10 the numbers 1 to 9
// are in range while 0 and 10 are dangling. A number in range passes even if its object is free.
bool isDangling(fz_context* ctx, int objects, pdf_obj* value) {
  if (!pdf_is_indirect(ctx, value)) return false;
  const int number = pdf_to_num(ctx, value);
  return number < 1 || number >= objects;
}

// Copies a graph of objects depth first: copy() picks the case, and copyObject() and
// copyContainer() call back into it for what lies below.
class DanglingFreeGraft {
 public:
  DanglingFreeGraft(fz_context* ctx, pdf_document* from, pdf_document* to)
      : ctx_(ctx), from_(from), to_(to), objects_(pdf_xref_len(ctx, from)) {}

  // The caller owns one reference to the result in each branch; a scalar is shared by keeping it,
  // not duplicated.
  pdf_obj* copy(pdf_obj* object) {
    // This test has to come first, because MuPDF's pdf_is_dict() and pdf_is_array() look through a
    // reference at its target.
    if (pdf_is_indirect(ctx_, object)) return copyObject(object);
    if (pdf_is_dict(ctx_, object))
      return copyContainer(object, pdf_new_dict(ctx_, to_, pdf_dict_len(ctx_, object)));
    if (pdf_is_array(ctx_, object))
      return copyContainer(object, pdf_new_array(ctx_, to_, pdf_array_len(ctx_, object)));
    return pdf_keep_obj(ctx_, object);
  }

 private:
  // Each object once, also where several places or a cycle lead to it.
  pdf_obj* copyObject(pdf_obj* reference) {
    const int number = pdf_to_num(ctx_, reference);
    if (const auto made = made_.find(number); made != made_.end())
      return pdf_new_indirect(ctx_, to_, made->second, 0);
    const int target = pdf_create_object(ctx_, to_);
    // Entered before the value is copied, so that a cycle ends here: if a page 5 becomes 12 and
    // its annotation points back to 5, the inner call finds 12 and does not descend again.
    made_[number] = target;
    pdf_obj* value = copy(pdf_resolve_indirect(ctx_, reference));
    pdf_obj* made = nullptr;
    fz_buffer* stream = nullptr;
    // fz_try is built on setjmp, so locals changed inside it need fz_var to be reliable in the
    // cleanup blocks.
    fz_var(made);
    fz_var(stream);
    fz_try(ctx_) {
      pdf_update_object(ctx_, to_, target, value);
      made = pdf_new_indirect(ctx_, to_, target, 0);
      if (pdf_is_stream(ctx_, reference)) {
        // The bytes are taken still encoded and stored with the compressed flag set, so they go on
        // matching the filter entries copied with the dictionary.
        stream = pdf_load_raw_stream_number(ctx_, from_, number);
        pdf_update_stream(ctx_, to_, made, stream, 1);
      }
    }
    fz_always(ctx_) {
      pdf_drop_obj(ctx_, value);
      fz_drop_buffer(ctx_, stream);
    }
    fz_catch(ctx_) {
      pdf_drop_obj(ctx_, made);
      fz_rethrow(ctx_);
    }
    return made;
  }

  // Takes over `out`: it is returned when filled and dropped when an error is thrown.
  pdf_obj* copyContainer(pdf_obj* object, pdf_obj* out) {
    fz_try(ctx_) {
      if (pdf_is_dict(ctx_, object)) {
        for (int i = 0; i < pdf_dict_len(ctx_, object); ++i) {
          pdf_obj* value = pdf_dict_get_val(ctx_, object, i);
          if (!isDangling(ctx_, objects_, value))
            pdf_dict_put_drop(ctx_, out, pdf_dict_get_key(ctx_, object, i), copy(value));
        }
      } else {
        for (int i = 0; i < pdf_array_len(ctx_, object); ++i) {
          pdf_obj* value = pdf_array_get(ctx_, object, i);
          // Null holds the place so that later items keep their index: [a, dangling, b] becomes
          // [a, null, b].
          pdf_array_push_drop(ctx_, out, isDangling(ctx_, objects_, value) ? PDF_NULL : copy(value));
        }
      }
    }
    fz_catch(ctx_) {
      pdf_drop_obj(ctx_, out);
      fz_rethrow(ctx_);
    }
    return out;
  }

  fz_context* ctx_;
  pdf_document* from_;
  pdf_document* to_;
  int objects_;
  // Object numbers in from_ mapped to those given out in to_.
  std::unordered_map<int, int> made_;
};

}  // namespace

void findDanglingReferences(fz_context* ctx, pdf_document* doc, pdf_obj* root, const std::set<int>& stops,
                            std::set<int>& walked, std::vector<DanglingReference>& found) {
  const int objects = pdf_xref_len(ctx, doc);
  const int rootNumber = pdf_is_indirect(ctx, root) ? pdf_to_num(ctx, root) : 0;
  const auto dangling = [&](pdf_obj* value) { return isDangling(ctx, objects, value); };
  const auto container = [&](pdf_obj* value) {
    return pdf_is_indirect(ctx, value) || pdf_is_dict(ctx, value) || pdf_is_array(ctx, value);
  };
  // A stack, not recursion: a file may nest its objects arbitrarily deep.
  std::vector<pdf_obj*> pending{root};
  while (!pending.empty()) {
    pdf_obj* object = pending.back();
    pending.pop_back();
    if (pdf_is_indirect(ctx, object)) {
      const int number = pdf_to_num(ctx, object);
      // The root passes even if it is in `stops`. An object already in `walked` is skipped, which
      // also ends cycles.
      if ((number != rootNumber && stops.count(number)) || !walked.insert(number).second) continue;
      object = pdf_resolve_indirect(ctx, object);
    }
    if (pdf_is_dict(ctx, object)) {
      for (int i = 0; i < pdf_dict_len(ctx, object); ++i) {
        pdf_obj* value = pdf_dict_get_val(ctx, object, i);
        if (dangling(value)) {
          found.push_back({pdf_keep_obj(ctx, object), pdf_to_name(ctx, pdf_dict_get_key(ctx, object, i))});
        } else if (container(value)) {
          pending.push_back(value);
        }
      }
    } else if (pdf_is_array(ctx, object)) {
      for (int i = 0; i < pdf_array_len(ctx, object); ++i) {
        pdf_obj* value = pdf_array_get(ctx, object, i);
        if (dangling(value)) {
          found.push_back({pdf_keep_obj(ctx, object), {}, i});
        } else if (container(value)) {
          pending.push_back(value);
        }
      }
    }
  }
}

void clearDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references) {
  for (DanglingReference& reference : references) {
    // A place already cleared is passed over, so a second call cannot overwrite the reference kept
    // for it.
    if (reference.cleared) continue;
    if (reference.key.empty()) {
      // Kept before the null goes in, because the array lets go of its own reference then.
      reference.cleared = pdf_keep_obj(ctx, pdf_array_get(ctx, reference.holder, reference.index));
      pdf_array_put(ctx, reference.holder, reference.index, PDF_NULL);
      continue;
    }
    pdf_obj* value = pdf_dict_gets(ctx, reference.holder, reference.key.c_str());
    if (!value) continue;
    reference.cleared = pdf_keep_obj(ctx, value);
    pdf_dict_dels(ctx, reference.holder, reference.key.c_str());
  }
}

void restoreDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references) {
  // Runs backwards, undoing the last clearing first.
  for (auto reference = references.rbegin(); reference != references.rend(); ++reference) {
    if (!reference->cleared) continue;
    fz_try(ctx) {
      if (reference->key.empty()) {
        pdf_array_put(ctx, reference->holder, reference->index, reference->cleared);
      } else {
        pdf_dict_puts(ctx, reference->holder, reference->key.c_str(), reference->cleared);
      }
    }
    // An error ends with its own entry: the loop goes on to the others, and the kept reference is
    // dropped either way.
    fz_catch(ctx) {}
    pdf_drop_obj(ctx, reference->cleared);
    reference->cleared = nullptr;
  }
}

void dropDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references) {
  // Comes before the holders are dropped, since it writes into them.
  restoreDanglingReferences(ctx, references);
  for (const DanglingReference& reference : references) pdf_drop_obj(ctx, reference.holder);
  references.clear();
}

pdf_obj* graftWithoutDanglingReferences(fz_context* ctx, pdf_document* from, pdf_document* to,
                                        pdf_obj* object) {
  pdf_obj* copied = nullptr;
  bool failed = false;
  fz_var(copied);
  {
    // An error unwinds no further than here, so the graft's map is freed.
    DanglingFreeGraft graft(ctx, from, to);
    fz_try(ctx) { copied = graft.copy(object); }
    fz_catch(ctx) { failed = true; }
  }
  if (failed) fz_rethrow(ctx);
  return copied;
}

}  // namespace zelk
