// Small helpers of the studio console: a local preview of a creative before upload, a size
// warning, and a confirmation before removals. The server checks everything again.
document.addEventListener("DOMContentLoaded", () => {
  const input = document.getElementById("creative-file");
  const preview = document.getElementById("creative-preview");
  if (input && preview) {
    input.addEventListener("change", () => {
      preview.textContent = "";
      const file = input.files && input.files[0];
      if (!file) return;
      const max = Number(input.dataset.maxBytes || 0);
      if (max && file.size > max) {
        const warn = document.createElement("p");
        warn.className = "flash error";
        warn.textContent = "This file is larger than the upload limit; the server will refuse it.";
        preview.appendChild(warn);
      }
      const url = URL.createObjectURL(file);
      const el = document.createElement(file.type.startsWith("video/") ? "video" : "img");
      el.src = url;
      if (el.tagName === "VIDEO") { el.muted = true; el.controls = true; }
      preview.appendChild(el);
    });
  }
  document.querySelectorAll("form[data-confirm]").forEach((form) => {
    form.addEventListener("submit", (event) => {
      if (!window.confirm(form.dataset.confirm)) event.preventDefault();
    });
  });
});
