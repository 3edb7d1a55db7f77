// Deterministic filler text for the test pages: the same seed gives the same paragraphs in every
// window, so a page scrolled in a small window and the same page on a tall screen agree.

// `?theme=dark` in the address draws the page light on dark (page.css).
if (new URLSearchParams(location.search).get("theme") === "dark") {
  document.documentElement.classList.add("dark");
}
function seededRandom(seed) {
  let state = seed >>> 0;
  return function () {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 4294967296;
  };
}

const fillerWords = ("page scroll seam stitch frame pixel window header footer column border " +
  "margin caption figure table layout render glyph overlap verify wheel click stream").split(" ");

function paragraphText(random, words) {
  const out = [];
  for (let i = 0; i < words; ++i) {
    out.push(fillerWords[Math.floor(random() * fillerWords.length)]);
  }
  return out.join(" ") + ".";
}

// Appends `count` paragraphs (and a numbered heading every fifth) to the element.
function fillParagraphs(element, seed, count) {
  const random = seededRandom(seed);
  for (let i = 0; i < count; ++i) {
    if (i % 5 === 0) {
      const heading = document.createElement("h2");
      heading.textContent = "Section " + (i / 5 + 1) + ": " + paragraphText(random, 3);
      element.appendChild(heading);
    }
    const paragraph = document.createElement("p");
    paragraph.textContent = paragraphText(random, 30 + Math.floor(random() * 50));
    element.appendChild(paragraph);
  }
}

// Makes the whole page `?height=N` CSS pixels tall when the address asks for it (a shorter page
// for tests at large device scales), of which `rowsAbove` lie above the element.
function applyPageHeight(element, rowsAbove) {
  const height = new URLSearchParams(location.search).get("height");
  if (height !== null) {
    element.style.height = (Number(height) - rowsAbove) + "px";
  }
}
